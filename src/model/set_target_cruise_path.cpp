/*
 * Writes a request about a cruise path point and the targets at it as JSON or as readable text.
 */
#include "model/set_target_cruise_path.h"

#include "core/json_read.h"
#include "model/fallback_for_ref_converter.h"
#include "model/record_json.h"
#include "model/record_text.h"

Json SetTargetCruisePath::toJson() const
{
    Json j = Json::object();
    j["cruisingPath"] = cruisingPath;
    j["cruisingPoint"] = cruisingPoint;
    j["targets"] = recordjson::texts(targets);
    // Null and empty differ here: no value gives null, while a set but empty one is still written
    // as text.
    j["basePointTarget"] = basePointTarget ? recordjson::text(*basePointTarget) : Json(nullptr);
    // The converter takes the optional itself, so the absent case is settled there and not by a
    // test like those around it.
    j["fallbackFor"] = FallbackForRefConverter::toJson(fallbackFor);
    j["order"] = order ? Json(*order) : Json(nullptr);
    j["setting"] = setting ? setting->toJson() : Json(nullptr);
    return j;
}

QString SetTargetCruisePath::toString() const
{
    return RecordText("SetTargetCruisePath")
        .add("cruisingPath", cruisingPath)
        .add("cruisingPoint", cruisingPoint)
        .add("targets", targets)
        .add("basePointTarget", basePointTarget)
        .add("fallbackFor", fallbackFor)
        .add("order", order)
        .add("setting", setting)
        .str();
}
