#pragma once

#include "core/json.h"
#include "model/available_cruise_path_data.h"

#include <QString>

#include <string>

// The reply of "getAvailableCruisePathOptions".
struct GetAvailableCruisePathOptionsResponse {
    QString code {}; // required text
    QString msg {}; // required text
    AvailableCruisePathData data {}; // "data", a required object

    bool operator==(const GetAvailableCruisePathOptionsResponse&) const = default;

    static GetAvailableCruisePathOptionsResponse fromJson(
        const Json& json, const std::string& path = "GetAvailableCruisePathOptionsResponse");
    Json toJson() const;
    QString toString() const;
};
