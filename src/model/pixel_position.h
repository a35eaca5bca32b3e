#pragma once

#include "core/json.h"

#include <QString>

#include <string>

// One circle on a camera picture (centre and radius, picture pixels): the
// reference point that the device found for a target.
struct PixelPosition {
    double x = 0;
    double y = 0;
    double r = 0;

    bool operator==(const PixelPosition&) const = default;

    // "x", "y", "r" required numbers; integral ones are read as reals too.
    static PixelPosition fromJson(const Json& json, const std::string& path = "PixelPosition");
    Json toJson() const; // reals
    QString toString() const;
};
