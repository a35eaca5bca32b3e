#pragma once

#include "core/json.h"
#include "model/get_motor_angle_data.h"

#include <QString>

#include <string>

// The reply of "getMotorAngle".
struct GetMotorAngleResponse {
    QString code {}; // required text
    QString msg {}; // required text
    GetMotorAngleData data {}; // "data", a required object

    bool operator==(const GetMotorAngleResponse&) const = default;

    static GetMotorAngleResponse fromJson(const Json& json, const std::string& path = "GetMotorAngleResponse");
    Json toJson() const;
    QString toString() const;
};
