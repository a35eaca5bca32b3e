#pragma once

#include "core/json.h"

#include <QString>

#include <string>

// The three circles of the calibration target found during a factory
// calibration: centre (x, y) and radius r of circles 1, 2 and 3, picture pixels.
struct PixelPosition3Mark {
    double x1 = 0;
    double y1 = 0;
    double r1 = 0;
    double x2 = 0;
    double y2 = 0;
    double r2 = 0;
    double x3 = 0;
    double y3 = 0;
    double r3 = 0;

    bool operator==(const PixelPosition3Mark&) const = default;

    // All nine keys required, any JSON number, taken as a real.
    static PixelPosition3Mark fromJson(const Json& json, const std::string& path = "PixelPosition3Mark");
    Json toJson() const; // reals, circle 1 to 3
    QString toString() const;
};
