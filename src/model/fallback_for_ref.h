#pragma once

#include "core/json.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The path, or one point of a path, that a cruise path is the fallback of. On the
// wire it travels in the form of FallbackForRefConverter, not as this record.
struct FallbackForRef {
    std::int64_t pathId = 0;
    std::optional<std::int64_t> pointId {}; // none: the whole path

    bool operator==(const FallbackForRef&) const = default;

    // "pathId" required, "pointId" optional; numbers truncated toward zero.
    static FallbackForRef fromJson(const Json& json, const std::string& path = "FallbackForRef");
    Json toJson() const; // both keys, a missing point as null
    QString toString() const;
};
