#pragma once

#include "core/json.h"
#include "model/set_wifi_config.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The params of "setWifi"; {} is a valid request.
struct SetWifiParams {
    std::optional<bool> wifi {};
    std::optional<SetWifiConfig> config {};

    bool operator==(const SetWifiParams&) const = default;

    static SetWifiParams fromJson(const Json& json, const std::string& path = "SetWifiParams");
    // Absent fields are left out.
    Json toJson() const;
    QString toString() const;
};
