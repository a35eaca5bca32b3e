/*
 * Writes the optional motor id as a number or an explicit null, so the key is present either way.
 */
#include "model/reboot_motor.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

Json RebootMotor::toJson() const
{
    Json j = Json::object();
    j["motorId"] = motorId ? Json(*motorId) : Json(nullptr);
    return j;
}

QString RebootMotor::toString() const
{
    return RecordText("RebootMotor").add("motorId", motorId).str();
}
