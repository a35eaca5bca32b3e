/*
 * Converts one point summary between JSON and its record. Every key is required on reading and
 * written again under the same name, so a record survives the round trip unchanged.
 */
#include "model/available_cruise_point.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

AvailableCruisePoint AvailableCruisePoint::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    AvailableCruisePoint v;
    v.id = r.requireInteger("id");
    v.isPlaceholder = r.requireBoolean("isPlaceholder");
    // Only a count is kept: the summary has no target list to compare it with.
    v.targetCount = r.requireInteger("targetCount");
    return v;
}

Json AvailableCruisePoint::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["isPlaceholder"] = isPlaceholder;
    j["targetCount"] = targetCount;
    return j;
}

QString AvailableCruisePoint::toString() const
{
    return RecordText("AvailableCruisePoint")
        .add("id", id)
        .add("isPlaceholder", isPlaceholder)
        .add("targetCount", targetCount)
        .str();
}
