#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The configuration of one Wi-Fi interface. The pass phrase never appears in the
// text form.
struct WifiConfig {
    std::optional<bool> enabled {};
    std::optional<QString> ssid {}; // the network joined (wlan0) or offered (wlan1)
    std::optional<QString> password {};

    bool operator==(const WifiConfig&) const = default;

    static WifiConfig fromJson(const Json& json, const std::string& path = "WifiConfig");
    // Absent fields are left out.
    Json toJson() const;
    QString toString() const;
};
