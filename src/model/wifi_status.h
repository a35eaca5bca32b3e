#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The state of one Wi-Fi interface.
struct WifiStatus {
    bool present = false;
    bool up = false;
    std::optional<QString> ipAddress {};
    std::optional<QString> macAddress {};
    bool defaultRoute = false;

    bool operator==(const WifiStatus&) const = default;

    static WifiStatus fromJson(const Json& json, const std::string& path = "WifiStatus");
    // All five keys, absent values as null.
    Json toJson() const;
    QString toString() const;
};
