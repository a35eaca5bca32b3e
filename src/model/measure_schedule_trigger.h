#pragma once

#include "core/json.h"
#include "model/measure_schedule_trigger_type.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// What starts a scheduled run: continuously inside the windows, a short run every
// everySeconds, or a short run at each time of day in `times`.
struct MeasureScheduleTrigger {
    MeasureScheduleTriggerType type = MeasureScheduleTriggerType::continuous;
    std::optional<std::int64_t> everySeconds {};
    QList<QString> times {};
    std::optional<std::int64_t> durationSeconds {};
    bool catchUp = true;
    std::int64_t minRunSeconds = 60;

    bool operator==(const MeasureScheduleTrigger&) const = default;

    static MeasureScheduleTrigger fromJson(const Json& json, const std::string& path = "MeasureScheduleTrigger");
    // everySeconds and durationSeconds are left out when absent.
    Json toJson() const;
    QString toString() const;
};
