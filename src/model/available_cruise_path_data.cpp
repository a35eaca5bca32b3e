/*
 * Converts the whole path summary between JSON and its record, leaving each path to its own type.
 * Reading supplies no default for either key; the initial values in the struct matter only for
 * records built in code.
 */
#include "model/available_cruise_path_data.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

AvailableCruisePathData AvailableCruisePathData::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    AvailableCruisePathData v;
    v.nextPathId = r.requireInteger("nextPathId");
    v.paths = recordjson::requireRecords<AvailableCruisePath>(r, "paths");
    return v;
}

Json AvailableCruisePathData::toJson() const
{
    Json j = Json::object();
    j["nextPathId"] = nextPathId;
    j["paths"] = recordjson::records(paths);
    return j;
}

QString AvailableCruisePathData::toString() const
{
    return RecordText("AvailableCruisePathData").add("nextPathId", nextPathId).add("paths", paths).str();
}
