#pragma once

// A text cell that comes from a device or the platform (a target id, a point or metric
// name) and starts with "=", "+", "-", "@", a tab or a carriage return is opened by a
// spreadsheet program as a formula. Such a cell is written with a leading "'" (and then
// quoted as the CSV rules say); numbers, times and other cells are written as they are.

#include <string_view>

// Whether a text whose first character is `first` must be guarded.
constexpr bool startsLikeFormula(char32_t first)
{
    return first == U'=' || first == U'+' || first == U'-' || first == U'@' || first == U'\t' || first == U'\r';
}

// The guard's prefix.
inline constexpr std::string_view kFormulaGuard = "'";
