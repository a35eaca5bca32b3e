#pragma once

#include "core/json.h"
#include "model/cruise_point_setting.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One stop of a cruise path. Moving the camera there drives motor 1 to yAngle and
// motor 2 to xAngle.
struct CruisePoint {
    std::int64_t id = 0; // unique within its path
    QList<QString> targets {}; // ids of the targets measured here
    std::optional<QString> transitionTarget {};
    double xAngle = 0; // motor 2 (horizontal), degrees
    double yAngle = 0; // motor 1 (vertical), degrees
    std::optional<QString> basePointTarget {}; // id of the point's reference target
    std::optional<CruisePointSetting> setting {};

    bool operator==(const CruisePoint&) const = default;

    static CruisePoint fromJson(const Json& json, const std::string& path = "CruisePoint");
    Json toJson() const;
    QString toString() const;
};
