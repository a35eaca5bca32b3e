#pragma once

#include "core/json.h"
#include "model/set_time_zone_data.h"

#include <QString>

#include <string>

// The reply of "setTimeZone".
struct SetTimeZoneResponse {
    QString code {}; // required text
    QString msg {}; // required text
    SetTimeZoneData data {}; // "data", a required object

    bool operator==(const SetTimeZoneResponse&) const = default;

    static SetTimeZoneResponse fromJson(const Json& json, const std::string& path = "SetTimeZoneResponse");
    Json toJson() const;
    QString toString() const;
};
