#pragma once

#include <cstddef>
#include <cstdint>

// The one number-to-text form of the client (log lines, telemetry values, CSV), in
// plain C++ so that the measurement engine writes its files with it too.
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
