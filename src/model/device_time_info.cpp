/*
 * Converts one clock reading between JSON and DeviceTimeInfo. The seconds, the milliseconds and
 * the offset in its two forms are carried as separate values: none is computed from another or
 * checked against it. Only the zone name may be absent.
 */
#include "model/device_time_info.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

DeviceTimeInfo DeviceTimeInfo::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    DeviceTimeInfo v;
    v.dateTime = r.requireString("dateTime");
    v.timestamp = r.requireInteger("timestamp");
    v.timestampMillis = r.requireInteger("timestampMillis");
    v.timezone = r.string("timezone");
    v.timezoneOffsetSeconds = r.requireInteger("timezoneOffsetSeconds");
    v.timezoneOffset = r.requireString("timezoneOffset");
    return v;
}

Json DeviceTimeInfo::toJson() const
{
    Json j = Json::object();
    j["dateTime"] = recordjson::text(dateTime);
    j["timestamp"] = timestamp;
    j["timestampMillis"] = timestampMillis;
    // An absent zone is written as an explicit null, so the key is in the output either way. Both
    // arms have to be Json for the conditional to have one type.
    j["timezone"] = timezone ? recordjson::text(*timezone) : Json(nullptr);
    j["timezoneOffsetSeconds"] = timezoneOffsetSeconds;
    j["timezoneOffset"] = recordjson::text(timezoneOffset);
    return j;
}

QString DeviceTimeInfo::toString() const
{
    return RecordText("DeviceTimeInfo")
        .add("dateTime", dateTime)
        .add("timestamp", timestamp)
        .add("timestampMillis", timestampMillis)
        .add("timezone", timezone)
        .add("timezoneOffsetSeconds", timezoneOffsetSeconds)
        .add("timezoneOffset", timezoneOffset)
        .str();
}
