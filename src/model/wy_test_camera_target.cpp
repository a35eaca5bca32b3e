/*
 * Writes a camera's id and its list of targets as JSON and as text; "targets" is written for an
 * empty list too.
 */
#include "model/wy_test_camera_target.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

Json WyTestCameraTarget::toJson() const
{
    Json j = Json::object();
    j["cameraId"] = cameraId;
    j["targets"] = recordjson::records(targets);
    return j;
}

QString WyTestCameraTarget::toString() const
{
    return RecordText("WyTestCameraTarget").add("cameraId", cameraId).add("targets", targets).str();
}
