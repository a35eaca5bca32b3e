/*
 * Wraps the fill lights in an object with the single key "lights".
 */
#include "model/light_list.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

LightList LightList::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    LightList v;
    // The list is required, so a reply without the key is not taken for a device with no lights.
    v.lights = recordjson::requireRecords<LightItem>(r, "lights");
    return v;
}

Json LightList::toJson() const
{
    Json j = Json::object();
    j["lights"] = recordjson::records(lights);
    return j;
}

QString LightList::toString() const
{
    return RecordText("LightList").add("lights", lights).str();
}
