/*
 * Converts the reply to a time zone change: code and msg as plain text, the result through
 * SetTimeZoneData's own conversions.
 */
#include "model/set_time_zone_response.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

SetTimeZoneResponse SetTimeZoneResponse::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    SetTimeZoneResponse resp;
    resp.code = r.requireString("code");
    resp.msg = r.requireString("msg");
    // The code is not looked at first, so a reply that reports an error needs a full data object
    // as well.
    resp.data = recordjson::requireRecord<SetTimeZoneData>(r, "data");
    return resp;
}

Json SetTimeZoneResponse::toJson() const
{
    Json j = Json::object();
    j["code"] = recordjson::text(code);
    j["msg"] = recordjson::text(msg);
    j["data"] = data.toJson();
    return j;
}

QString SetTimeZoneResponse::toString() const
{
    return RecordText("SetTimeZoneResponse").add("code", code).add("msg", msg).add("data", data).str();
}
