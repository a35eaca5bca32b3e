/*
 * Reads, writes and prints one reply: two required texts and a nested record under "data", which
 * converts itself through its own fromJson and toJson.
 */
#include "model/get_net_config_response.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

GetNetConfigResponse GetNetConfigResponse::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    GetNetConfigResponse resp;
    resp.code = r.requireString("code");
    resp.msg = r.requireString("msg");
    resp.data = recordjson::requireRecord<GetNetConfigData>(r, "data");
    return resp;
}

Json GetNetConfigResponse::toJson() const
{
    Json j = Json::object();
    j["code"] = recordjson::text(code);
    j["msg"] = recordjson::text(msg);
    // The nested record writes its own object, so a key added there needs no change here.
    j["data"] = data.toJson();
    return j;
}

QString GetNetConfigResponse::toString() const
{
    return RecordText("GetNetConfigResponse").add("code", code).add("msg", msg).add("data", data).str();
}
