/*
 * Moves the three circles of a calibration target between a record and a flat JSON object, and
 * renders them as text. The circle number is part of each key, with no nested objects or array.
 */
#include "model/pixel_position_3mark.h"

#include "core/json_read.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

PixelPosition3Mark PixelPosition3Mark::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    PixelPosition3Mark m;
    // The reads go circle by circle, so with several bad keys the first in this order is the one
    // reported. An integral number such as 12 is held as a double and so written back as a real.
    m.x1 = r.requireReal("x1");
    m.y1 = r.requireReal("y1");
    m.r1 = r.requireReal("r1");
    m.x2 = r.requireReal("x2");
    m.y2 = r.requireReal("y2");
    m.r2 = r.requireReal("r2");
    m.x3 = r.requireReal("x3");
    m.y3 = r.requireReal("y3");
    m.r3 = r.requireReal("r3");
    return m;
}

Json PixelPosition3Mark::toJson() const
{
    Json j = Json::object();
    j["x1"] = x1;
    j["y1"] = y1;
    j["r1"] = r1;
    j["x2"] = x2;
    j["y2"] = y2;
    j["r2"] = r2;
    j["x3"] = x3;
    j["y3"] = y3;
    j["r3"] = r3;
    return j;
}

QString PixelPosition3Mark::toString() const
{
    return RecordText("PixelPosition3Mark")
        .add("x1", x1)
        .add("y1", y1)
        .add("r1", r1)
        .add("x2", x2)
        .add("y2", y2)
        .add("r2", r2)
        .add("x3", x3)
        .add("y3", y3)
        .add("r3", r3)
        .str();
}
