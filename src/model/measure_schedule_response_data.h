#pragma once

#include "core/json.h"
#include "model/measure_schedule.h"
#include "model/measure_schedule_status.h"

#include <QString>

#include <string>

// A schedule as the device holds it, with its status.
struct MeasureScheduleResponseData {
    MeasureSchedule schedule {}; // "schedule", a required object
    MeasureScheduleStatus status {}; // "status", a required object

    bool operator==(const MeasureScheduleResponseData&) const = default;

    static MeasureScheduleResponseData fromJson(
        const Json& json, const std::string& path = "MeasureScheduleResponseData");
    Json toJson() const;
    QString toString() const;
};
