#pragma once

#include "core/json.h"
#include "model/cruise_point_setting.h"
#include "model/fallback_for_ref.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The params of "setTargetCruisePath": creates a path, adds a point, or places
// targets at a point. The client never sets order or setting.
struct SetTargetCruisePath {
    std::int64_t cruisingPath = 0;
    std::int64_t cruisingPoint = 0;
    QList<QString> targets {};
    std::optional<QString> basePointTarget {};
    std::optional<FallbackForRef> fallbackFor {};
    std::optional<std::int64_t> order {};
    std::optional<CruisePointSetting> setting {};

    bool operator==(const SetTargetCruisePath&) const = default;

    // All seven keys, absent values as null.
    Json toJson() const;
    QString toString() const;
};
