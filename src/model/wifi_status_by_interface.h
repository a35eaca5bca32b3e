#pragma once

#include "core/json.h"
#include "model/wifi_status.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The state of the two Wi-Fi interfaces: "wlan0" joins a network as a client,
// "wlan1" offers the device's own access point.
struct WifiStatusByInterface {
    std::optional<WifiStatus> wlan0 {};
    std::optional<WifiStatus> wlan1 {};

    bool operator==(const WifiStatusByInterface&) const = default;

    static WifiStatusByInterface fromJson(const Json& json, const std::string& path = "WifiStatusByInterface");
    // Both keys, absent as null.
    Json toJson() const;
    QString toString() const;
};
