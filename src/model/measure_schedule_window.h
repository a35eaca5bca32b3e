#pragma once

#include "core/json.h"
#include "model/json_value.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>

// One daily time window of a measurement schedule. Times of day are texts such as
// "08:00"; a stop not later than the start lies on the next day.
struct MeasureScheduleWindow {
    QString start {}; // required
    QString stop {}; // required
    // The weekdays, held exactly as read (numbers 1 to 7 and day names alike);
    // none means every day. The client writes "mon" ... "sun".
    std::optional<QList<JsonValue>> days {};

    bool operator==(const MeasureScheduleWindow&) const = default;

    static MeasureScheduleWindow fromJson(const Json& json, const std::string& path = "MeasureScheduleWindow");
    // "days" is left out when absent.
    Json toJson() const;
    QString toString() const;
};
