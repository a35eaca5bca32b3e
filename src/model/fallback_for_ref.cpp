/*
 * Handles the two-key object form of a fallback reference. FallbackForRefConverter::fromJson
 * passes object values on to this reader, but its toJson builds the wire form itself and does not
 * call the one here.
 */
#include "model/fallback_for_ref.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

FallbackForRef FallbackForRef::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    FallbackForRef ref;
    ref.pathId = r.requireInteger("pathId");
    ref.pointId = r.integer("pointId");
    return ref;
}

Json FallbackForRef::toJson() const
{
    Json j = Json::object();
    j["pathId"] = pathId;
    j["pointId"] = recordjson::opt(pointId);
    return j;
}

QString FallbackForRef::toString() const
{
    return RecordText("FallbackForRef").add("pathId", pathId).add("pointId", pointId).str();
}
