/*
 * Turns the request's camera targets and the detection camera's id into the JSON params and a
 * readable text.
 */
#include "model/wy_calculate_ref_targets_720_view.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

Json WyCalculateRefTargets720View::toJson() const
{
    Json j = Json::object();
    // Both keys are written unconditionally, so an id left at 0 goes out as 0.
    j["cameraTargets"] = recordjson::records(cameraTargets);
    j["transitionPointDetectionCameraId"] = transitionPointDetectionCameraId;
    return j;
}

QString WyCalculateRefTargets720View::toString() const
{
    return RecordText("WyCalculateRefTargets720View")
        .add("cameraTargets", cameraTargets)
        .add("transitionPointDetectionCameraId", transitionPointDetectionCameraId)
        .str();
}
