/*
 * Maps one stop of a cruise path to and from JSON, with its measuring setting as a nested
 * CruisePointSetting record. The id, target list and both angles must be present; the other fields
 * stay empty when absent.
 */
#include "model/cruise_point.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

CruisePoint CruisePoint::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    CruisePoint v;
    v.id = r.requireInteger("id");
    v.targets = recordjson::requireTexts(r, "targets");
    // Kept optional, so that no transition target stays distinct from an empty id.
    v.transitionTarget = r.string("transitionTarget");
    v.xAngle = r.requireReal("xAngle");
    v.yAngle = r.requireReal("yAngle");
    v.basePointTarget = r.string("basePointTarget");
    v.setting = recordjson::optRecord<CruisePointSetting>(r, "setting");
    return v;
}

Json CruisePoint::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["targets"] = recordjson::texts(targets);
    // Empty optionals are written as null, so the key set is the same for each point.
    j["transitionTarget"] = transitionTarget ? recordjson::text(*transitionTarget) : Json(nullptr);
    j["xAngle"] = xAngle;
    j["yAngle"] = yAngle;
    j["basePointTarget"] = basePointTarget ? recordjson::text(*basePointTarget) : Json(nullptr);
    j["setting"] = setting ? setting->toJson() : Json(nullptr);
    return j;
}

QString CruisePoint::toString() const
{
    return RecordText("CruisePoint")
        .add("id", id)
        .add("targets", targets)
        .add("transitionTarget", transitionTarget)
        .add("xAngle", xAngle)
        .add("yAngle", yAngle)
        .add("basePointTarget", basePointTarget)
        .add("setting", setting)
        .str();
}
