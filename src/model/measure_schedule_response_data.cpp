/*
 * Pairs a schedule with its status, both required as objects, although most fields inside them
 * have defaults.
 */
#include "model/measure_schedule_response_data.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

MeasureScheduleResponseData MeasureScheduleResponseData::fromJson(const Json& json, const std::string& path)
{
    // The object may be a reply's "data" or, for the flat form, the whole reply; other keys such
    // as "code" are not looked at.
    const JsonObjectReader r(json, path);
    MeasureScheduleResponseData d;
    d.schedule = recordjson::requireRecord<MeasureSchedule>(r, "schedule");
    d.status = recordjson::requireRecord<MeasureScheduleStatus>(r, "status");
    return d;
}

Json MeasureScheduleResponseData::toJson() const
{
    Json j = Json::object();
    j["schedule"] = schedule.toJson();
    j["status"] = status.toJson();
    return j;
}

QString MeasureScheduleResponseData::toString() const
{
    return RecordText("MeasureScheduleResponseData").add("schedule", schedule).add("status", status).str();
}
