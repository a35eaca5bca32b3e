#pragma once

#include "core/json.h"
#include "model/available_cruise_point.h"
#include "model/fallback_for_ref.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One path in the summary of "getAvailableCruisePathOptions".
struct AvailableCruisePath {
    bool enabled = false;
    std::int64_t id = 0;
    std::optional<FallbackForRef> fallbackFor {};
    std::int64_t nextPointId = 0; // the id of a new point of this path
    QList<AvailableCruisePoint> points {};

    bool operator==(const AvailableCruisePath&) const = default;

    static AvailableCruisePath fromJson(const Json& json, const std::string& path = "AvailableCruisePath");
    Json toJson() const;
    QString toString() const;
};
