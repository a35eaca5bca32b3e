/*
 * Converts the reply to a network configuration change, a code and a message around a nested
 * result. The code is carried as text and not judged here.
 */
#include "model/set_net_config_response.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

SetNetConfigResponse SetNetConfigResponse::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    SetNetConfigResponse resp;
    resp.code = r.requireString("code");
    resp.msg = r.requireString("msg");
    // Required whatever the code says: a reply with code and msg alone does not make a valid
    // record.
    resp.data = recordjson::requireRecord<SetNetConfigData>(r, "data");
    return resp;
}

Json SetNetConfigResponse::toJson() const
{
    Json j = Json::object();
    j["code"] = recordjson::text(code);
    j["msg"] = recordjson::text(msg);
    j["data"] = data.toJson();
    return j;
}

QString SetNetConfigResponse::toString() const
{
    return RecordText("SetNetConfigResponse").add("code", code).add("msg", msg).add("data", data).str();
}
