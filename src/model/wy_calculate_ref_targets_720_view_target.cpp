/*
 * Writes one target of the request as JSON and as text, with the ROI nested as its own record.
 */
#include "model/wy_calculate_ref_targets_720_view_target.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

Json WyCalculateRefTargets720ViewTarget::toJson() const
{
    // No key depends on a value, so untouched fields go out with their defaults, for example a
    // distance of 50.0 and false for both flags.
    Json j = Json::object();
    j["cameraId"] = cameraId;
    j["targetId"] = recordjson::text(targetId);
    j["actualMeasureDistance"] = actualMeasureDistance;
    j["roi"] = roi.toJson();
    j["reInstall"] = reInstall;
    j["isBasePoint"] = isBasePoint;
    return j;
}

QString WyCalculateRefTargets720ViewTarget::toString() const
{
    return RecordText("WyCalculateRefTargets720ViewTarget")
        .add("cameraId", cameraId)
        .add("targetId", targetId)
        .add("actualMeasureDistance", actualMeasureDistance)
        .add("roi", roi)
        .add("reInstall", reInstall)
        .add("isBasePoint", isBasePoint)
        .str();
}
