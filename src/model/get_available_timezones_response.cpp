/*
 * Converts the time zone reply between JSON and its record; the list inside the payload is handled
 * by GetAvailableTimezonesData.
 */
#include "model/get_available_timezones_response.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

GetAvailableTimezonesResponse GetAvailableTimezonesResponse::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    GetAvailableTimezonesResponse resp;
    resp.code = r.requireString("code");
    resp.msg = r.requireString("msg");
    // The reader is passed along with the key, so the nested record is looked up in this same
    // object. It is required even when the code reports a failure.
    resp.data = recordjson::requireRecord<GetAvailableTimezonesData>(r, "data");
    return resp;
}

Json GetAvailableTimezonesResponse::toJson() const
{
    Json j = Json::object();
    j["code"] = recordjson::text(code);
    j["msg"] = recordjson::text(msg);
    j["data"] = data.toJson();
    return j;
}

QString GetAvailableTimezonesResponse::toString() const
{
    return RecordText("GetAvailableTimezonesResponse").add("code", code).add("msg", msg).add("data", data).str();
}
