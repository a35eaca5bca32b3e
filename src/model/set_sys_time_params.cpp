/*
 * Carries the new clock value between JSON and a single text field.
 */
#include "model/set_sys_time_params.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

SetSysTimeParams SetSysTimeParams::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    SetSysTimeParams v;
    // Read as text and not parsed, so nothing here checks the digits or the range.
    v.dateTime = r.requireString("dateTime");
    return v;
}

Json SetSysTimeParams::toJson() const
{
    Json j = Json::object();
    j["dateTime"] = recordjson::text(dateTime);
    return j;
}

QString SetSysTimeParams::toString() const
{
    return RecordText("SetSysTimeParams").add("dateTime", dateTime).str();
}
