#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The current motor angles, degrees; an angle the device leaves out is absent.
struct GetMotorAngleData {
    std::optional<double> motorId1Angle {}; // motor 1, vertical
    std::optional<double> motorId2Angle {}; // motor 2, horizontal

    bool operator==(const GetMotorAngleData&) const = default;

    static GetMotorAngleData fromJson(const Json& json, const std::string& path = "GetMotorAngleData");
    Json toJson() const;
    QString toString() const;
};
