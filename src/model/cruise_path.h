#pragma once

#include "core/json.h"
#include "model/cruise_point.h"
#include "model/fallback_for_ref.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One cruise path as the device stores it.
struct CruisePath {
    std::int64_t id = 0;
    bool enabled = false;
    std::int64_t order = 0; // run order among the paths
    std::optional<FallbackForRef> fallbackFor {}; // none for a main path
    QList<CruisePoint> cruisePoints {};

    bool operator==(const CruisePath&) const = default;

    static CruisePath fromJson(const Json& json, const std::string& path = "CruisePath");
    Json toJson() const;
    QString toString() const;
};
