/*
 * Turns UTC milliseconds into local wall-clock text and numbers. format calls convert, which adds
 * the offset remembered for the current quarter hour or asks the system through offsetAt, then
 * splits the shifted value into a day count and a time of day for printing. convert updates the
 * remembered offset without a lock, so threads must not share a converter unguarded.
 */
#include "hub/local_time.h"

#include <ctime>

namespace hub {

namespace {

constexpr std::int64_t kQuarterHourMs = 15 * 60 * 1000;
constexpr std::int64_t kDayMs = 86400000;

// Rounds down where plain division rounds toward zero: floorDiv(-1, 1000) is -1, not 0. Instants
// before 1970 thus fall into the right second, quarter hour and day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

// Seconds east of UTC at that instant, or 0 when the system cannot convert it.
int offsetAt(std::int64_t utcMs)
{
    const std::time_t t = static_cast<std::time_t>(floorDiv(utcMs, 1000));
    std::tm local {};
#if defined(_WIN32)
    if (localtime_s(&local, &t) != 0) {
        return 0;
    }
    std::tm utc {};
    gmtime_s(&utc, &t);
    // mktime reads both structures as local time, so their difference is the offset: at UTC+8 the
    // two lie 28800 seconds apart. Sharing the daylight saving flag keeps that hour from being
    // cancelled out.
    utc.tm_isdst = local.tm_isdst;
    return static_cast<int>(std::difftime(std::mktime(&local), std::mktime(&utc)));
#else
    if (!localtime_r(&t, &local)) {
        return 0;
    }
    return static_cast<int>(local.tm_gmtoff);
#endif
}

// Days since 1970-01-01 to civil date (proleptic Gregorian).
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    // Counts from 0000-03-01, which puts the leap day at the end of a year; each era of 400 years
    // then has exactly 146097 days.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. Day 0 of 1970 gives doy 306 and mp 10, hence d 1 and m 1, and
    // the line below moves y from 1969 to 1970.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += (m <= 2);
}

char* put2(char* o, unsigned v)
{
    o[0] = static_cast<char>('0' + v / 10);
    o[1] = static_cast<char>('0' + v % 10);
    return o + 2;
}

} // namespace

LocalTime LocalTimeConverter::convert(std::int64_t utcMs)
{
    const std::int64_t bucket = floorDiv(utcMs, kQuarterHourMs);
    if (bucket != m_bucket) {
        m_bucket = bucket;
        m_offset = offsetAt(utcMs);
    }
    const std::int64_t shift = static_cast<std::int64_t>(m_offset) * 1000;
    // Compares with the limit less the shift, because the addition itself would be a signed
    // overflow.
    if ((shift > 0 && utcMs > INT64_MAX - shift) || (shift < 0 && utcMs < INT64_MIN - shift)) {
        return LocalTime {utcMs, 0}; // no calendar date this far out; keep the instant
    }
    return LocalTime {utcMs + shift, m_offset};
}

std::size_t LocalTimeConverter::formatOffset(int offsetSeconds, char* out)
{
    char* o = out;
    *o++ = offsetSeconds < 0 ? '-' : '+';
    const unsigned abs = static_cast<unsigned>(offsetSeconds < 0 ? -offsetSeconds : offsetSeconds);
    // Seconds left over are cut off: -19800 gives "-05:30".
    o = put2(o, (abs / 3600) % 100);
    *o++ = ':';
    o = put2(o, (abs / 60) % 60);
    return static_cast<std::size_t>(o - out);
}

std::size_t LocalTimeConverter::format(std::int64_t utcMs, char* out)
{
    const LocalTime lt = convert(utcMs);
    const std::int64_t days = floorDiv(lt.localMs, kDayMs);
    const std::int64_t msOfDay = lt.localMs - days * kDayMs;
    std::int64_t year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    char* o = out;
    // 64-bit milliseconds reach years of at most nine digits, so the longest text takes 35
    // characters. No terminating zero is written; callers use the returned length.
    if (year < 0 || year > 9999) {
        // Outside four digits: plain decimal year.
        const std::int64_t absYear = year < 0 ? -year : year;
        if (year < 0) {
            *o++ = '-';
        }
        char digits[24];
        int n = 0;
        std::int64_t v = absYear;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0 && n < 20);
        // The digits are in reverse order, so zeros added here end up in front: year -5 prints as
        // "-0005".
        while (n < 4) {
            digits[n++] = '0';
        }
        while (n > 0) {
            *o++ = digits[--n];
        }
    } else {
        const unsigned y = static_cast<unsigned>(year);
        o = put2(o, y / 100);
        o = put2(o, y % 100);
    }
    *o++ = '-';
    o = put2(o, month);
    *o++ = '-';
    o = put2(o, day);
    *o++ = ' ';
    const unsigned ms = static_cast<unsigned>(msOfDay);
    o = put2(o, ms / 3600000);
    *o++ = ':';
    o = put2(o, (ms / 60000) % 60);
    *o++ = ':';
    o = put2(o, (ms / 1000) % 60);
    *o++ = '.';
    const unsigned milli = ms % 1000;
    *o++ = static_cast<char>('0' + milli / 100);
    o = put2(o, milli % 100);
    o += formatOffset(lt.offsetSeconds, o);
    return static_cast<std::size_t>(o - out);
}

// Expects milliseconds already shifted to local time; 43200000, noon on the first day, gives
// 25569.5.
double LocalTimeConverter::excelSerial(std::int64_t localMs)
{
    // 1970-01-01 is serial 25569.
    return 25569.0 + static_cast<double>(localMs) / static_cast<double>(kDayMs);
}

} // namespace hub
