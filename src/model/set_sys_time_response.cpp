/*
 * Converts the reply to a clock change between JSON and fields and into readable text; the data
 * value has no fixed shape.
 */
#include "model/set_sys_time_response.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

SetSysTimeResponse SetSysTimeResponse::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    SetSysTimeResponse v;
    v.code = r.requireString("code");
    v.msg = r.requireString("msg");
    // Wrapped instead of parsed into a record, so an object, a number or a text all pass, and
    // toJson hands the same value back.
    v.data = JsonValue(recordjson::freeValue(r, "data"));
    return v;
}

Json SetSysTimeResponse::toJson() const
{
    Json j = Json::object();
    j["code"] = recordjson::text(code);
    j["msg"] = recordjson::text(msg);
    j["data"] = data.json();
    return j;
}

QString SetSysTimeResponse::toString() const
{
    return RecordText("SetSysTimeResponse").add("code", code).add("msg", msg).add("data", data).str();
}
