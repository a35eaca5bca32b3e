#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The duty cycle of one infrared fill light (0 to 8000; views clamp what they read).
struct LightItem {
    std::int64_t lightNum = 0; // counted from 0
    std::int64_t dutyCycle = 0;

    bool operator==(const LightItem&) const = default;

    static LightItem fromJson(const Json& json, const std::string& path = "LightItem");
    Json toJson() const;
    QString toString() const;

    // A copy with another duty cycle, the light number kept.
    LightItem copyWith(std::optional<std::int64_t> newDutyCycle) const;
};
