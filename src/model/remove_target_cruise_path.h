#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The params of "removeTargetCruisePath"; without a point the whole path goes.
struct RemoveTargetCruisePath {
    std::int64_t cruisingPath = 0;
    std::optional<std::int64_t> cruisingPoint {};
    std::optional<QList<QString>> targets {};

    bool operator==(const RemoveTargetCruisePath&) const = default;

    // All three keys, absent values as null.
    Json toJson() const;
    QString toString() const;
};
