/*
 * Converts the clock reply to and from JSON: the texts are handled here, while the "data" object
 * is left to DeviceTimeInfo.
 */
#include "model/get_sys_time_response.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

GetSysTimeResponse GetSysTimeResponse::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    GetSysTimeResponse resp;
    resp.code = r.requireString("code");
    resp.msg = r.requireString("msg");
    // Required like the two texts, so the default-made DeviceTimeInfo never stands in for an
    // absent "data".
    resp.data = recordjson::requireRecord<DeviceTimeInfo>(r, "data");
    return resp;
}

Json GetSysTimeResponse::toJson() const
{
    Json j = Json::object();
    j["code"] = recordjson::text(code);
    j["msg"] = recordjson::text(msg);
    j["data"] = data.toJson();
    return j;
}

QString GetSysTimeResponse::toString() const
{
    return RecordText("GetSysTimeResponse").add("code", code).add("msg", msg).add("data", data).str();
}
