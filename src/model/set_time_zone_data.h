#pragma once

#include "core/json.h"
#include "model/device_time_info.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The result of "setTimeZone".
struct SetTimeZoneData {
    QString timezone {};
    DeviceTimeInfo deviceTime {}; // a reading taken after the change

    bool operator==(const SetTimeZoneData&) const = default;

    static SetTimeZoneData fromJson(const Json& json, const std::string& path = "SetTimeZoneData");
    Json toJson() const;
    QString toString() const;
};
