/*
 * Declares the sleep settings, whose initial values match what fromJson gives for an empty object.
 */
#pragma once

#include "core/json.h"

#include <QString>

#include <cstdint>
#include <string>

// The low-power sleep between scheduled runs.
struct MeasureScheduleSleep {
    bool enabled = false;
    // Plain integers with no limits of their own; users of the record must check the range.
    std::int64_t wakeEarlySeconds = 180;
    std::int64_t minSeconds = 300;
    std::int64_t delaySeconds = 3;

    bool operator==(const MeasureScheduleSleep&) const = default;

    static MeasureScheduleSleep fromJson(const Json& json, const std::string& path = "MeasureScheduleSleep");
    Json toJson() const;
    QString toString() const;
};
