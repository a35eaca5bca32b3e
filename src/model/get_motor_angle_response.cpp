/*
 * Converts the motor angle reply between JSON and its record, leaving the angles to
 * GetMotorAngleData.
 */
#include "model/get_motor_angle_response.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

GetMotorAngleResponse GetMotorAngleResponse::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    GetMotorAngleResponse resp;
    resp.code = r.requireString("code");
    resp.msg = r.requireString("msg");
    // The object itself is required, though both angles in it may be missing: an empty "data"
    // object is accepted and gives two absent angles.
    resp.data = recordjson::requireRecord<GetMotorAngleData>(r, "data");
    return resp;
}

Json GetMotorAngleResponse::toJson() const
{
    Json j = Json::object();
    j["code"] = recordjson::text(code);
    j["msg"] = recordjson::text(msg);
    j["data"] = data.toJson();
    return j;
}

QString GetMotorAngleResponse::toString() const
{
    return RecordText("GetMotorAngleResponse").add("code", code).add("msg", msg).add("data", data).str();
}
