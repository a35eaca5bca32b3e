#pragma once

#include "core/json.h"
#include "model/measure_schedule_mode.h"
#include "model/measure_schedule_sleep.h"
#include "model/measure_schedule_trigger.h"
#include "model/measure_schedule_window.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <string>

// The timed-measurement schedule of one device. A changed schedule is a new record.
//
// The copy kept on the cloud platform (the device's shared attribute
// "measureSchedule") is read by the platform library, which sits above this one:
// MeasureSchedulePlatform::queryByPlatform in platform/measure_schedule_platform.h reads
// the attribute and hands its object (or decoded text) to fromJson here.
struct MeasureSchedule {
    bool enabled = true;
    QList<MeasureScheduleWindow> windows {}; // empty: the whole day
    MeasureScheduleTrigger trigger {};
    MeasureScheduleMode measureMode = MeasureScheduleMode::sync;
    std::int64_t roundRobinInterval = 5; // seconds
    MeasureScheduleSleep sleep {};

    bool operator==(const MeasureSchedule&) const = default;

    static MeasureSchedule fromJson(const Json& json, const std::string& path = "MeasureSchedule");
    // All six keys, always.
    Json toJson() const;
    QString toString() const;
};
