/*
 * Converts one light's number and duty cycle to and from JSON, both required, and makes changed
 * copies.
 */
#include "model/light_item.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

LightItem LightItem::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    LightItem v;
    v.lightNum = r.requireInteger("lightNum");
    // Kept as read, so 9000 stays 9000 here.
    v.dutyCycle = r.requireInteger("dutyCycle");
    return v;
}

Json LightItem::toJson() const
{
    Json j = Json::object();
    j["lightNum"] = lightNum;
    j["dutyCycle"] = dutyCycle;
    return j;
}

QString LightItem::toString() const
{
    return RecordText("LightItem").add("lightNum", lightNum).add("dutyCycle", dutyCycle).str();
}

LightItem LightItem::copyWith(std::optional<std::int64_t> newDutyCycle) const
{
    // Filled by position, so the field order in the struct matters. Only an absent argument keeps
    // the old duty cycle; 0 is a real value and is taken.
    return LightItem {lightNum, newDutyCycle.value_or(dutyCycle)};
}
