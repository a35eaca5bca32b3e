/*
 * Moves an integer rectangle and its two factors between JSON and a record, and renders it as
 * text. Position and size must be present, whereas the factors may be left out.
 */
#include "model/roi.h"

#include "core/json_read.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

ROI ROI::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    ROI roi;
    roi.x = r.requireInteger("x");
    roi.y = r.requireInteger("y");
    roi.width = r.requireInteger("width");
    roi.height = r.requireInteger("height");
    // The default applies only when no value is present: a missing factor becomes 1, but a sent 0
    // stays 0.
    roi.factorX = r.integer("factorX").value_or(1);
    roi.factorY = r.integer("factorY").value_or(1);
    return roi;
}

Json ROI::toJson() const
{
    Json j = Json::object();
    j["x"] = x;
    j["y"] = y;
    j["width"] = width;
    j["height"] = height;
    j["factorX"] = factorX;
    j["factorY"] = factorY;
    return j;
}

QString ROI::toString() const
{
    return RecordText("ROI")
        .add("x", x)
        .add("y", y)
        .add("width", width)
        .add("height", height)
        .add("factorX", factorX)
        .add("factorY", factorY)
        .str();
}
