/*
 * Writes one target as a JSON object, with the ROI nested through its own toJson, and as text.
 */
#include "model/wy_test_target.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

Json WyTestTarget::toJson() const
{
    Json j = Json::object();
    j["targetId"] = recordjson::text(targetId);
    j["roi"] = roi.toJson();
    return j;
}

QString WyTestTarget::toString() const
{
    return RecordText("WyTestTarget").add("targetId", targetId).add("roi", roi).str();
}
