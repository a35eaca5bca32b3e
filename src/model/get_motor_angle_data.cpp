/*
 * Converts the motor angle payload between JSON and its record, with either angle allowed to be
 * absent independently of the other.
 */
#include "model/get_motor_angle_data.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

GetMotorAngleData GetMotorAngleData::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    GetMotorAngleData v;
    v.motorId1Angle = r.real("motorId1Angle");
    v.motorId2Angle = r.real("motorId2Angle");
    return v;
}

Json GetMotorAngleData::toJson() const
{
    Json j = Json::object();
    // The test is for presence, so an angle of 0 is written as a number and only an absent one as
    // null.
    j["motorId1Angle"] = motorId1Angle ? Json(*motorId1Angle) : Json(nullptr);
    j["motorId2Angle"] = motorId2Angle ? Json(*motorId2Angle) : Json(nullptr);
    return j;
}

QString GetMotorAngleData::toString() const
{
    return RecordText("GetMotorAngleData")
        .add("motorId1Angle", motorId1Angle)
        .add("motorId2Angle", motorId2Angle)
        .str();
}
