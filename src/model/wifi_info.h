#pragma once

#include "core/json.h"
#include "model/set_wifi_config.h"
#include "model/wifi_status_by_interface.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The Wi-Fi state and configuration of a device: the data of "getWifi" and "setWifi".
struct WifiInfo {
    bool wifi = false; // the Wi-Fi master switch
    WifiStatusByInterface status {};
    SetWifiConfig config {};

    bool operator==(const WifiInfo&) const = default;

    static WifiInfo fromJson(const Json& json, const std::string& path = "WifiInfo");
    Json toJson() const;
    QString toString() const;
};
