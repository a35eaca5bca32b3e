/*
 * Converts the list of zone names between JSON and its record. The list is a required key, so a
 * missing one is not read as an empty list, and the names are neither sorted nor checked here.
 */
#include "model/get_available_timezones_data.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

GetAvailableTimezonesData GetAvailableTimezonesData::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    GetAvailableTimezonesData v;
    v.timezones = recordjson::requireTexts(r, "timezones");
    return v;
}

Json GetAvailableTimezonesData::toJson() const
{
    Json j = Json::object();
    j["timezones"] = recordjson::texts(timezones);
    return j;
}

QString GetAvailableTimezonesData::toString() const
{
    return RecordText("GetAvailableTimezonesData").add("timezones", timezones).str();
}
