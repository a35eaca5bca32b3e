/*
 * Builds the request params for fetching cruise paths; the flag is written even when false, so its
 * key is always sent.
 */
#include "model/get_cruise_paths.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

Json GetCruisePaths::toJson() const
{
    Json j = Json::object();
    j["includeTargets"] = includeTargets;
    return j;
}

QString GetCruisePaths::toString() const
{
    return RecordText("GetCruisePaths").add("includeTargets", includeTargets).str();
}
