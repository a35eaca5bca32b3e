#pragma once

#include "core/json.h"
#include "model/wifi_config.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The configuration of the two Wi-Fi interfaces.
struct SetWifiConfig {
    std::optional<WifiConfig> wlan0 {};
    std::optional<WifiConfig> wlan1 {};

    bool operator==(const SetWifiConfig&) const = default;

    static SetWifiConfig fromJson(const Json& json, const std::string& path = "SetWifiConfig");
    // Absent interfaces are left out.
    Json toJson() const;
    QString toString() const;
};
