/*
 * Converts the cruise path reply between JSON and its record. Unlike replies whose payload is one
 * object, the data here is a list, with each element converted as a CruisePath.
 */
#include "model/get_cruise_paths_response.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

GetCruisePathsResponse GetCruisePathsResponse::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    GetCruisePathsResponse v;
    v.code = r.requireString("code");
    v.msg = r.requireString("msg");
    // The key is required, so a missing list is not taken to mean that there are no paths.
    v.data = recordjson::requireRecords<CruisePath>(r, "data");
    return v;
}

Json GetCruisePathsResponse::toJson() const
{
    Json j = Json::object();
    j["code"] = recordjson::text(code);
    j["msg"] = recordjson::text(msg);
    j["data"] = recordjson::records(data);
    return j;
}

QString GetCruisePathsResponse::toString() const
{
    return RecordText("GetCruisePathsResponse").add("code", code).add("msg", msg).add("data", data).str();
}
