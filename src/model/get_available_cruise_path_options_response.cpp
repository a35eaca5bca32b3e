/*
 * Converts the reply with the available cruise path options between JSON and its record, leaving
 * the payload to AvailableCruisePathData.
 */
#include "model/get_available_cruise_path_options_response.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

GetAvailableCruisePathOptionsResponse GetAvailableCruisePathOptionsResponse::fromJson(
    const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    GetAvailableCruisePathOptionsResponse resp;
    resp.code = r.requireString("code");
    resp.msg = r.requireString("msg");
    // The payload is required whatever the code says, so a reply that carries only code and msg
    // does not fit this record. The code itself is stored without being interpreted; judging
    // success is left to the caller.
    resp.data = recordjson::requireRecord<AvailableCruisePathData>(r, "data");
    return resp;
}

Json GetAvailableCruisePathOptionsResponse::toJson() const
{
    Json j = Json::object();
    j["code"] = recordjson::text(code);
    j["msg"] = recordjson::text(msg);
    j["data"] = data.toJson();
    return j;
}

QString GetAvailableCruisePathOptionsResponse::toString() const
{
    return RecordText("GetAvailableCruisePathOptionsResponse")
        .add("code", code)
        .add("msg", msg)
        .add("data", data)
        .str();
}
