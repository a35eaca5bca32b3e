/*
 * Turns one path configuration item into its JSON entry and its readable text, both straight from
 * the same three fields.
 */
#include "model/set_cruise_path_config_item.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

Json SetCruisePathConfigItem::toJson() const
{
    Json j = Json::object();
    j["cruisingPath"] = cruisingPath;
    // This and the next line test presence, not value, so an order of 0 and an enabled of false
    // are written as such.
    j["order"] = order ? Json(*order) : Json(nullptr);
    j["enabled"] = enabled ? Json(*enabled) : Json(nullptr);
    return j;
}

QString SetCruisePathConfigItem::toString() const
{
    return RecordText("SetCruisePathConfigItem")
        .add("cruisingPath", cruisingPath)
        .add("order", order)
        .add("enabled", enabled)
        .str();
}
