#pragma once

#include "core/json.h"
#include "core/number_chars.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

// The number's text as a QString, in the form of core/number_chars.h.
QString formatNumber(double value);
QString formatNumber(std::int64_t value);
inline QString formatNumber(int value)
{
    return formatNumber(static_cast<std::int64_t>(value));
}

// The number's text with trailing fraction zeros removed: 2.50 -> "2.5", 3.0 -> "3",
// the integer 100 -> "100". With `fractionDigits` the real is first rounded to exactly
// that many digits after the point. A text in exponent form is left as it is.
QString numToStringWithoutTrailingZeros(double value, std::optional<int> fractionDigits = std::nullopt);
QString numToStringWithoutTrailingZeros(std::int64_t value, std::optional<int> fractionDigits = std::nullopt);
inline QString numToStringWithoutTrailingZeros(int value, std::optional<int> fractionDigits = std::nullopt)
{
    return numToStringWithoutTrailingZeros(static_cast<std::int64_t>(value), fractionDigits);
}
// A JSON number; any other value gives its text form unchanged.
QString numToStringWithoutTrailingZeros(const Json& value, std::optional<int> fractionDigits = std::nullopt);
