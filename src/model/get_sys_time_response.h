#pragma once

#include "core/json.h"
#include "model/device_time_info.h"

#include <QString>

#include <string>

// The reply of "getSysTime": the device clock.
struct GetSysTimeResponse {
    QString code {}; // required text
    QString msg {}; // required text
    DeviceTimeInfo data {}; // "data", a required object

    bool operator==(const GetSysTimeResponse&) const = default;

    static GetSysTimeResponse fromJson(const Json& json, const std::string& path = "GetSysTimeResponse");
    Json toJson() const;
    QString toString() const;
};
