/*
 * Converts the result of a time zone change, the zone and a nested clock reading, between JSON and
 * fields and into readable text.
 */
#include "model/set_time_zone_data.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

SetTimeZoneData SetTimeZoneData::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    SetTimeZoneData v;
    v.timezone = r.requireString("timezone");
    // Required like the zone, so a result that only names the zone does not make a valid record.
    v.deviceTime = recordjson::requireRecord<DeviceTimeInfo>(r, "deviceTime");
    return v;
}

Json SetTimeZoneData::toJson() const
{
    Json j = Json::object();
    j["timezone"] = recordjson::text(timezone);
    j["deviceTime"] = deviceTime.toJson();
    return j;
}

QString SetTimeZoneData::toString() const
{
    return RecordText("SetTimeZoneData").add("timezone", timezone).add("deviceTime", deviceTime).str();
}
