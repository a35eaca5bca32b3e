/*
 * Reads a picture circle from three required numbers, writes it back and renders it as text.
 */
#include "model/pixel_position.h"

#include "core/json_read.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

PixelPosition PixelPosition::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    // The braces fill the members in declaration order and evaluate left to right, so "x" is
    // checked first.
    return PixelPosition {r.requireReal("x"), r.requireReal("y"), r.requireReal("r")};
}

Json PixelPosition::toJson() const
{
    Json j = Json::object();
    j["x"] = x;
    j["y"] = y;
    j["r"] = r;
    return j;
}

QString PixelPosition::toString() const
{
    return RecordText("PixelPosition").add("x", x).add("y", y).add("r", r).str();
}
