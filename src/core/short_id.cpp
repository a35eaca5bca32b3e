/*
 * Makes short ids from a prefix, the time and a random part. generateShortId supplies the clock
 * and a draw, and makeShortId formats them with no state of its own, so the same inputs give the
 * same id.
 */
#include "core/short_id.h"

#include <QDateTime>

#include <mutex>
#include <random>

namespace {

constexpr std::uint32_t kRandomSpan = 36u * 36u * 36u * 36u; // 1,679,616

const char* prefixOf(ShortIdType kind)
{
    switch (kind) {
    case ShortIdType::project:
        return "mp";
    case ShortIdType::point:
        return "pt";
    case ShortIdType::id:
        return "id";
    }
    return "id";
}

} // namespace

QString toBase36(std::uint64_t value)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (value == 0) {
        return QStringLiteral("0");
    }
    // Large enough for any 64-bit value, which needs at most 13 base-36 digits.
    char buf[16];
    int n = 0;
    // Digits come out lowest first, so the loop below reverses them: 71 gives "z", then "1", and
    // reads "1z".
    while (value > 0) {
        buf[n++] = digits[value % 36];
        value /= 36;
    }
    QString out;
    out.reserve(n);
    while (n > 0) {
        out.append(QLatin1Char(buf[--n]));
    }
    return out;
}

QString makeShortId(ShortIdType kind, std::int64_t epochMillis, std::uint32_t randomPart)
{
    const QString time = toBase36(static_cast<std::uint64_t>(epochMillis < 0 ? 0 : epochMillis));
    // The modulo keeps the draw within four digits and the padding fills them: 36 becomes "0010".
    const QString random = toBase36(randomPart % kRandomSpan).rightJustified(4, QLatin1Char('0'));
    return QLatin1String(prefixOf(kind)) + QLatin1Char('-') + time + random;
}

QString generateShortId(ShortIdType kind)
{
    // One ordinary generator, seeded once, shared by every call.
    static std::mutex mutex;
    static std::mt19937 generator {std::random_device {}()};
    std::uint32_t draw = 0;
    {
        // Each draw changes the generator's state, so concurrent callers must take turns.
        std::lock_guard lock(mutex);
        draw = std::uniform_int_distribution<std::uint32_t>(0, kRandomSpan - 1)(generator);
    }
    return makeShortId(kind, QDateTime::currentMSecsSinceEpoch(), draw);
}
