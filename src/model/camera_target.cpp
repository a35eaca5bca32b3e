/*
 * Writes one camera's part of a request as JSON and as text; the record has no reading
 * counterpart. Every field is written, including those still at their defaults, so the receiver
 * sees the full set of settings.
 */
#include "model/camera_target.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

Json CameraTarget::toJson() const
{
    Json j = Json::object();
    j["duration"] = duration;
    j["cameraId"] = cameraId;
    j["targets"] = recordjson::records(targets);
    j["infraRedPWM"] = infraRedPWM;
    j["speed"] = speed;
    // A QString needs a conversion of its own here, unlike the integers, which are assigned
    // directly.
    j["direction"] = recordjson::text(direction);
    j["gainX"] = gainX;
    j["gainY"] = gainY;
    j["cruisingPathIndex"] = cruisingPathIndex;
    j["cruisingPointIndex"] = cruisingPointIndex;
    return j;
}

QString CameraTarget::toString() const
{
    return RecordText("CameraTarget")
        .add("duration", duration)
        .add("cameraId", cameraId)
        .add("targets", targets)
        .add("infraRedPWM", infraRedPWM)
        .add("speed", speed)
        .add("direction", direction)
        .add("gainX", gainX)
        .add("gainY", gainY)
        .add("cruisingPathIndex", cruisingPathIndex)
        .add("cruisingPointIndex", cruisingPointIndex)
        .str();
}
