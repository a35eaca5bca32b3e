/*
 * Converts one path summary between JSON and its record. Apart from fallbackFor, which goes
 * through its own converter both ways, each field is read with a require call, so no default is
 * supplied here for a partial summary.
 */
#include "model/available_cruise_path.h"

#include "core/json_read.h"
#include "model/fallback_for_ref_converter.h"
#include "model/record_json.h"
#include "model/record_text.h"

AvailableCruisePath AvailableCruisePath::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    AvailableCruisePath v;
    v.enabled = r.requireBoolean("enabled");
    v.id = r.requireInteger("id");
    v.fallbackFor = FallbackForRefConverter::read(r, "fallbackFor");
    v.nextPointId = r.requireInteger("nextPointId");
    v.points = recordjson::requireRecords<AvailableCruisePoint>(r, "points");
    return v;
}

Json AvailableCruisePath::toJson() const
{
    Json j = Json::object();
    j["enabled"] = enabled;
    j["id"] = id;
    // Called for an empty optional too, so the key is written either way and the converter alone
    // decides how absence looks in the JSON.
    j["fallbackFor"] = FallbackForRefConverter::toJson(fallbackFor);
    j["nextPointId"] = nextPointId;
    j["points"] = recordjson::records(points);
    return j;
}

QString AvailableCruisePath::toString() const
{
    return RecordText("AvailableCruisePath")
        .add("enabled", enabled)
        .add("id", id)
        .add("fallbackFor", fallbackFor)
        .add("nextPointId", nextPointId)
        .add("points", points)
        .str();
}
