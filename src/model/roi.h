#pragma once

#include "core/json.h"

#include <QString>

#include <cstdint>
#include <string>

// A region of interest: an integer rectangle in device-picture pixels. The two
// factors are carried as the device sends them; every ROI the client makes has
// both at 1, and no conversion reads them.
struct ROI {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t factorX = 1;
    std::int64_t factorY = 1;

    bool operator==(const ROI&) const = default;

    // "x", "y", "width", "height" required numbers, truncated toward zero; the
    // factors default to 1.
    static ROI fromJson(const Json& json, const std::string& path = "ROI");
    Json toJson() const;
    QString toString() const;
};
