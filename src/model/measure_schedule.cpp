/*
 * Reads a schedule with a default for each absent part and writes it back complete. Thus an empty
 * object gives an enabled schedule with no windows, a continuous trigger, sync mode, an interval
 * of 5 and sleep off.
 */
#include "model/measure_schedule.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

MeasureSchedule MeasureSchedule::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    MeasureSchedule s;
    // The fallbacks in this method override the struct's initializers, so a default must be
    // changed in both places.
    s.enabled = r.boolean("enabled").value_or(true);
    s.windows = recordjson::optRecords<MeasureScheduleWindow>(r, "windows").value_or(QList<MeasureScheduleWindow>());
    s.trigger = recordjson::optRecord<MeasureScheduleTrigger>(r, "trigger").value_or(MeasureScheduleTrigger());
    // An absent mode gives sync, but an unlisted text gives unknown and is written back as
    // "unknown", the first text being lost.
    s.measureMode = measureScheduleModeFromJson(r.find("measureMode"));
    s.roundRobinInterval = r.integer("roundRobinInterval").value_or(5);
    s.sleep = recordjson::optRecord<MeasureScheduleSleep>(r, "sleep").value_or(MeasureScheduleSleep());
    return s;
}

Json MeasureSchedule::toJson() const
{
    Json j = Json::object();
    j["enabled"] = enabled;
    j["windows"] = recordjson::records(windows);
    j["trigger"] = trigger.toJson();
    j["measureMode"] = recordjson::text(toWire(measureMode));
    j["roundRobinInterval"] = roundRobinInterval;
    j["sleep"] = sleep.toJson();
    return j;
}

QString MeasureSchedule::toString() const
{
    return RecordText("MeasureSchedule")
        .add("enabled", enabled)
        .add("windows", windows)
        .add("trigger", trigger)
        .add("measureMode", measureMode)
        .add("roundRobinInterval", roundRobinInterval)
        .add("sleep", sleep)
        .str();
}
