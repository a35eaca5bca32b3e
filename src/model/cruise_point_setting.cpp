/*
 * Maps a cruise point's measuring setting to and from JSON without checking or adjusting the
 * numbers. Two values are required and three are optional.
 */
#include "model/cruise_point_setting.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

CruisePointSetting CruisePointSetting::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    CruisePointSetting v;
    v.pwm = r.requireInteger("pwm");
    v.brightnessThreshold = r.requireInteger("brightnessThreshold");
    // An absent value stays empty and is not turned into 0, which would be a real setting.
    v.measurementTimeout = r.integer("measurementTimeout");
    v.gainX = r.integer("gainX");
    v.gainY = r.integer("gainY");
    return v;
}

Json CruisePointSetting::toJson() const
{
    Json j = Json::object();
    j["pwm"] = pwm;
    j["brightnessThreshold"] = brightnessThreshold;
    // Both branches are wrapped in Json because an integer and nullptr have no common type.
    j["measurementTimeout"] = measurementTimeout ? Json(*measurementTimeout) : Json(nullptr);
    j["gainX"] = gainX ? Json(*gainX) : Json(nullptr);
    j["gainY"] = gainY ? Json(*gainY) : Json(nullptr);
    return j;
}

QString CruisePointSetting::toString() const
{
    return RecordText("CruisePointSetting")
        .add("pwm", pwm)
        .add("brightnessThreshold", brightnessThreshold)
        .add("measurementTimeout", measurementTimeout)
        .add("gainX", gainX)
        .add("gainY", gainY)
        .str();
}
