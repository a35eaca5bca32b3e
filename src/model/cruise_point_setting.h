/*
 * Holds the measuring numbers of a cruise point, two with plain values and three that may be
 * missing.
 */
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The measuring setting of one cruise point, passed through unchanged.
struct CruisePointSetting {
    std::int64_t pwm = 0;
    std::int64_t brightnessThreshold = 0;
    // None and 0 differ here and in comparison: toJson writes null for none and 0 for zero.
    std::optional<std::int64_t> measurementTimeout {};
    std::optional<std::int64_t> gainX {};
    std::optional<std::int64_t> gainY {};

    bool operator==(const CruisePointSetting&) const = default;

    static CruisePointSetting fromJson(const Json& json, const std::string& path = "CruisePointSetting");
    Json toJson() const;
    QString toString() const;
};
