#pragma once

#include "core/json.h"
#include "model/fallback_for_ref.h"

#include <optional>
#include <string>
#include <string_view>

class JsonObjectReader;

// The wire form of every `fallbackFor` field: null is none, a bare number is the
// whole path of that id, an object is a FallbackForRef. A reference without a point
// is written back as the bare path id ({"pathId": 3} goes out as 3).
struct FallbackForRefConverter {
    // Any other value fails with the reason "Unsupported fallbackFor: " and the value.
    static std::optional<FallbackForRef> fromJson(const Json& value, const std::string& path);
    // The value under `key`; missing reads as none.
    static std::optional<FallbackForRef> read(const JsonObjectReader& reader, std::string_view key);
    static Json toJson(const std::optional<FallbackForRef>& ref);
};
