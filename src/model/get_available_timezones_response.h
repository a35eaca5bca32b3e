#pragma once

#include "core/json.h"
#include "model/get_available_timezones_data.h"

#include <QString>

#include <string>

// The reply of "getAvailableTimezones".
struct GetAvailableTimezonesResponse {
    QString code {}; // required text
    QString msg {}; // required text
    GetAvailableTimezonesData data {}; // "data", a required object

    bool operator==(const GetAvailableTimezonesResponse&) const = default;

    static GetAvailableTimezonesResponse fromJson(
        const Json& json, const std::string& path = "GetAvailableTimezonesResponse");
    Json toJson() const;
    QString toString() const;
};
