/*
 * Builds the parameters for removing a cruise path, a point or targets, and renders them as text.
 * The path number is written as it is; the optional fields become null when unset.
 */
#include "model/remove_target_cruise_path.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

Json RemoveTargetCruisePath::toJson() const
{
    Json j = Json::object();
    j["cruisingPath"] = cruisingPath;
    j["cruisingPoint"] = cruisingPoint ? Json(*cruisingPoint) : Json(nullptr);
    // An unset list is written as null, an empty one as [], so the receiver can tell them apart.
    j["targets"] = targets ? recordjson::texts(*targets) : Json(nullptr);
    return j;
}

QString RemoveTargetCruisePath::toString() const
{
    return RecordText("RemoveTargetCruisePath")
        .add("cruisingPath", cruisingPath)
        .add("cruisingPoint", cruisingPoint)
        .add("targets", targets)
        .str();
}
