#pragma once

#include "core/json.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

// The one number-to-text form of the client (log lines, telemetry values, CSV).
//
// A real is written in its shortest round-trip decimal form; an integral real keeps
// ".0" (3.0), and exponent notation is used from 1e21 up and below 1e-6
// ("1e+21", "1.5e-7"). NaN and infinities read "NaN", "Infinity", "-Infinity".
// An integer is written as its decimal digits.

// Buffer size that always holds one formatted number.
inline constexpr std::size_t kNumberTextCapacity = 40;

// Writes the real's text to `out` (at least kNumberTextCapacity chars); returns the length.
std::size_t formatNumberChars(double value, char* out);
std::size_t formatNumberChars(std::int64_t value, char* out);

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
