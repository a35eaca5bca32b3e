/*
 * Carries the requested time zone between JSON and a single text field, and prints it as readable
 * text.
 */
#include "model/set_time_zone_params.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

SetTimeZoneParams SetTimeZoneParams::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    SetTimeZoneParams v;
    // The key is required, but its text is not compared with any list of zones.
    v.timezone = r.requireString("timezone");
    return v;
}

Json SetTimeZoneParams::toJson() const
{
    Json j = Json::object();
    j["timezone"] = recordjson::text(timezone);
    return j;
}

QString SetTimeZoneParams::toString() const
{
    return RecordText("SetTimeZoneParams").add("timezone", timezone).str();
}
