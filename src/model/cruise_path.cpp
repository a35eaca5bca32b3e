/*
 * Maps a stored cruise path to and from JSON, handing its points to CruisePoint and its fallback
 * reference to FallbackForRefConverter.
 */
#include "model/cruise_path.h"

#include "core/json_read.h"
#include "model/fallback_for_ref_converter.h"
#include "model/record_json.h"
#include "model/record_text.h"

CruisePath CruisePath::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    CruisePath v;
    // The id, the enabled flag and the list of points are required, while an absent order becomes
    // 0.
    v.id = r.requireInteger("id");
    v.enabled = r.requireBoolean("enabled");
    v.order = r.integer("order").value_or(0);
    v.fallbackFor = FallbackForRefConverter::read(r, "fallbackFor");
    v.cruisePoints = recordjson::requireRecords<CruisePoint>(r, "cruisePoints");
    return v;
}

Json CruisePath::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["enabled"] = enabled;
    j["order"] = order;
    // The same converter reads and writes this reference, so a change of its JSON form belongs
    // there.
    j["fallbackFor"] = FallbackForRefConverter::toJson(fallbackFor);
    j["cruisePoints"] = recordjson::records(cruisePoints);
    return j;
}

QString CruisePath::toString() const
{
    return RecordText("CruisePath")
        .add("id", id)
        .add("enabled", enabled)
        .add("order", order)
        .add("fallbackFor", fallbackFor)
        .add("cruisePoints", cruisePoints)
        .str();
}
