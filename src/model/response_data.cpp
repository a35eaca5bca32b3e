/*
 * Reads a generic reply, writes it back and renders it as text; the payload is kept as a JSON
 * value without interpreting its members.
 */
#include "model/response_data.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

ResponseData ResponseData::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    ResponseData d;
    d.code = r.requireString("code");
    d.msg = r.requireString("msg");
    // With a missing or null "data" the member stays unset, and toJson then writes null: a reply
    // read without the key gains it when written.
    if (const Json* data = r.object("data")) {
        d.data = JsonValue(*data);
    }
    return d;
}

Json ResponseData::toJson() const
{
    Json j = Json::object();
    j["code"] = recordjson::text(code);
    j["msg"] = recordjson::text(msg);
    j["data"] = data ? data->json() : Json(nullptr);
    return j;
}

QString ResponseData::toString() const
{
    return RecordText("ResponseData").add("code", code).add("msg", msg).add("data", data).str();
}
