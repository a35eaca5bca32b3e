#pragma once

#include <QString>

#include <cstdint>

// The kind of platform object a short id names; each has its own prefix.
enum class ShortIdType { project, point, id };

// prefix ("mp", "pt", "id"), "-", the current epoch milliseconds in base 36, and
// four random base-36 characters: "pt-mb3k2x1a0f3z".
QString generateShortId(ShortIdType kind);

// The same id for a given moment and random draw (0 .. 36^4 - 1).
QString makeShortId(ShortIdType kind, std::int64_t epochMillis, std::uint32_t randomPart);

// Lower-case base-36 digits of a non-negative number, without leading zeros.
QString toBase36(std::uint64_t value);
