/*
 * Reads the device's status report, filling absent flags and the timezone with defaults, and
 * writes every key back. Only the last run key and the next start can be unset.
 */
#include "model/measure_schedule_status.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

MeasureScheduleStatus MeasureScheduleStatus::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    MeasureScheduleStatus s;
    s.configured = r.boolean("configured").value_or(false);
    // Absent means false here, while MeasureSchedule reads its own absent "enabled" as true, so
    // the two can differ for sparse input.
    s.enabled = r.boolean("enabled").value_or(false);
    s.manualPaused = r.boolean("manualPaused").value_or(false);
    s.runningBySchedule = r.boolean("runningBySchedule").value_or(false);
    s.measuring = r.boolean("measuring").value_or(false);
    s.lastRunKey = r.string("lastRunKey");
    // Kept as text and not parsed, so whoever needs a time must handle a malformed one.
    s.nextStartAt = r.string("nextStartAt");
    s.timezone = r.string("timezone").value_or(QStringLiteral("Asia/Shanghai"));
    // The one flag whose fallback is true: a device that does not send it is read as having
    // reported true.
    s.timeTrusted = r.boolean("timeTrusted").value_or(true);
    return s;
}

Json MeasureScheduleStatus::toJson() const
{
    Json j = Json::object();
    j["configured"] = configured;
    j["enabled"] = enabled;
    j["manualPaused"] = manualPaused;
    j["runningBySchedule"] = runningBySchedule;
    j["measuring"] = measuring;
    // Unset texts are written as null, so the key remains and reads back as unset.
    j["lastRunKey"] = recordjson::optText(lastRunKey);
    j["nextStartAt"] = recordjson::optText(nextStartAt);
    j["timezone"] = recordjson::text(timezone);
    j["timeTrusted"] = timeTrusted;
    return j;
}

QString MeasureScheduleStatus::toString() const
{
    return RecordText("MeasureScheduleStatus")
        .add("configured", configured)
        .add("enabled", enabled)
        .add("manualPaused", manualPaused)
        .add("runningBySchedule", runningBySchedule)
        .add("measuring", measuring)
        .add("lastRunKey", lastRunKey)
        .add("nextStartAt", nextStartAt)
        .add("timezone", timezone)
        .add("timeTrusted", timeTrusted)
        .str();
}
