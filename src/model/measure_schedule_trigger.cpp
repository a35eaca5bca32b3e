/*
 * Reads and writes what starts a run. Absent type, times, catchUp and minRunSeconds get defaults,
 * while the two optional durations stay unset and are left out again on writing.
 */
#include "model/measure_schedule_trigger.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

MeasureScheduleTrigger MeasureScheduleTrigger::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    MeasureScheduleTrigger t;
    t.type = measureScheduleTriggerTypeFromJson(r.find("type"));
    // Not checked against the type: an interval trigger may arrive without everySeconds, so test
    // it before use.
    t.everySeconds = r.integer("everySeconds");
    t.times = recordjson::optTexts(r, "times").value_or(QList<QString>());
    t.durationSeconds = r.integer("durationSeconds");
    t.catchUp = r.boolean("catchUp").value_or(true);
    t.minRunSeconds = r.integer("minRunSeconds").value_or(60);
    return t;
}

Json MeasureScheduleTrigger::toJson() const
{
    Json j = Json::object();
    j["type"] = recordjson::text(toWire(type));
    // Tests presence, not the number, so a set 0 is still written.
    if (everySeconds) {
        j["everySeconds"] = *everySeconds;
    }
    // Written for every type, even when the list is empty.
    j["times"] = recordjson::texts(times);
    if (durationSeconds) {
        j["durationSeconds"] = *durationSeconds;
    }
    j["catchUp"] = catchUp;
    j["minRunSeconds"] = minRunSeconds;
    return j;
}

QString MeasureScheduleTrigger::toString() const
{
    return RecordText("MeasureScheduleTrigger")
        .add("type", type)
        .add("everySeconds", everySeconds)
        .add("times", times)
        .add("durationSeconds", durationSeconds)
        .add("catchUp", catchUp)
        .add("minRunSeconds", minRunSeconds)
        .str();
}
