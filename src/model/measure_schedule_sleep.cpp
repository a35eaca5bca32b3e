/*
 * Reads the sleep settings with a default for each absent key and writes all four keys, even when
 * sleep is off.
 */
#include "model/measure_schedule_sleep.h"

#include "core/json_read.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

MeasureScheduleSleep MeasureScheduleSleep::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    MeasureScheduleSleep s;
    s.enabled = r.boolean("enabled").value_or(false);
    // Only an absent value gives the fallback: 0 stays 0, and a negative number is not refused
    // here. The fallbacks repeat the struct's initializers and must be changed with them.
    s.wakeEarlySeconds = r.integer("wakeEarlySeconds").value_or(180);
    s.minSeconds = r.integer("minSeconds").value_or(300);
    s.delaySeconds = r.integer("delaySeconds").value_or(3);
    return s;
}

Json MeasureScheduleSleep::toJson() const
{
    Json j = Json::object();
    j["enabled"] = enabled;
    j["wakeEarlySeconds"] = wakeEarlySeconds;
    j["minSeconds"] = minSeconds;
    j["delaySeconds"] = delaySeconds;
    return j;
}

QString MeasureScheduleSleep::toString() const
{
    return RecordText("MeasureScheduleSleep")
        .add("enabled", enabled)
        .add("wakeEarlySeconds", wakeEarlySeconds)
        .add("minSeconds", minSeconds)
        .add("delaySeconds", delaySeconds)
        .str();
}
