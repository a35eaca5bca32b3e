/*
 * Reads a schedule reply in its nested or flat form into the same record. fromRpcJson picks the
 * form and uses fromJson for the nested one; toJson writes the nested form whichever was read.
 */
#include "model/measure_schedule_response.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

MeasureScheduleResponse MeasureScheduleResponse::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    MeasureScheduleResponse resp;
    resp.code = r.requireString("code");
    resp.msg = r.requireString("msg");
    resp.data = recordjson::requireRecord<MeasureScheduleResponseData>(r, "data");
    return resp;
}

MeasureScheduleResponse MeasureScheduleResponse::fromRpcJson(const Json& reply)
{
    const std::string path = "MeasureScheduleResponse";
    const JsonObjectReader r(reply, path);
    const Json* data = r.find("data");
    if (data && data->is_object()) {
        const auto schedule = data->find("schedule");
        const auto status = data->find("status");
        // The end tests must stand before each dereference. If either object is missing, the reply
        // is treated as flat even though it has a "data" object.
        if (schedule != data->end() && schedule->is_object() && status != data->end() && status->is_object()) {
            return fromJson(reply, path);
        }
    }
    MeasureScheduleResponse resp;
    const Json* code = r.find("code");
    // The flat form takes values that are not strings too, whereas fromJson requires text.
    resp.code = code ? jsonread::textForm(*code) : QStringLiteral("200");
    const Json* msg = r.find("msg");
    resp.msg = msg ? jsonread::textForm(*msg) : QStringLiteral("success");
    // The reply itself takes the place of "data": {"schedule": {...}, "status": {...}} gives code
    // "200" and msg "success".
    resp.data = MeasureScheduleResponseData::fromJson(reply, path);
    return resp;
}

Json MeasureScheduleResponse::toJson() const
{
    Json j = Json::object();
    j["code"] = recordjson::text(code);
    j["msg"] = recordjson::text(msg);
    j["data"] = data.toJson();
    return j;
}

QString MeasureScheduleResponse::toString() const
{
    return RecordText("MeasureScheduleResponse").add("code", code).add("msg", msg).add("data", data).str();
}
