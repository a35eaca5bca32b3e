#pragma once

#include "core/json.h"

#include <QString>

#include <optional>
#include <string>

// The device's report on its schedule.
struct MeasureScheduleStatus {
    bool configured = false;
    bool enabled = false;
    bool manualPaused = false;
    bool runningBySchedule = false;
    bool measuring = false;
    std::optional<QString> lastRunKey {};
    std::optional<QString> nextStartAt {}; // ISO 8601, a blank may stand for the "T"
    QString timezone = QStringLiteral("Asia/Shanghai");
    bool timeTrusted = true;

    bool operator==(const MeasureScheduleStatus&) const = default;

    static MeasureScheduleStatus fromJson(const Json& json, const std::string& path = "MeasureScheduleStatus");
    // All nine keys, nulls included.
    Json toJson() const;
    QString toString() const;
};
