/*
 * Converts the fusion configuration between JSON and its record, with each target pair handled by
 * FusionAdditionalInfoPair. The distance and the height difference must be given; the window and
 * the pairs have fallbacks.
 */
#include "model/fusion_additional_info.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

FusionAdditionalInfo FusionAdditionalInfo::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    FusionAdditionalInfo v;
    v.c1C2D = r.requireReal("c1_c2_d");
    v.c1C2H = r.requireReal("c1_c2_h");
    // The same 3000 is the default in the struct; change both together.
    v.allowAggWindow = r.integer("allowAggWindow").value_or(3000);
    // A missing list is read as an empty one, and toJson writes the key regardless, so the absence
    // does not survive a round trip.
    v.pairs = recordjson::optRecords<FusionAdditionalInfoPair>(r, "pairs").value_or(QList<FusionAdditionalInfoPair>());
    return v;
}

Json FusionAdditionalInfo::toJson() const
{
    Json j = Json::object();
    j["c1_c2_d"] = c1C2D;
    j["c1_c2_h"] = c1C2H;
    j["allowAggWindow"] = allowAggWindow;
    j["pairs"] = recordjson::records(pairs);
    return j;
}

QString FusionAdditionalInfo::toString() const
{
    return RecordText("FusionAdditionalInfo")
        .add("c1C2D", c1C2D)
        .add("c1C2H", c1C2H)
        .add("allowAggWindow", allowAggWindow)
        .add("pairs", pairs)
        .str();
}
