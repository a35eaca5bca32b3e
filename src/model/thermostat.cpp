/*
 * Converts the thermostat settings from and to JSON and into a readable text, keeping an unset
 * temperature apart from one of 0.
 */
#include "model/thermostat.h"

#include "core/json_read.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

Thermostat Thermostat::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    Thermostat t;
    // A missing or null switch reads as off, so the record holds a definite state.
    t.enabled = r.boolean("enabled").value_or(false);
    t.targetTemp = r.real("targetTemp");
    t.hysteresis = r.real("hysteresis");
    return t;
}

Json Thermostat::toJson() const
{
    Json j = Json::object();
    j["enabled"] = enabled;
    // Tests for presence, so 0.0 is written.
    if (targetTemp) {
        j["targetTemp"] = *targetTemp;
    }
    if (hysteresis) {
        j["hysteresis"] = *hysteresis;
    }
    return j;
}

QString Thermostat::toString() const
{
    return RecordText("Thermostat")
        .add("enabled", enabled)
        .add("targetTemp", targetTemp)
        .add("hysteresis", hysteresis)
        .str();
}
