/*
 * Builds the display texts of numbers: the plain form, and a form that rounds to a fixed number of
 * digits when asked and then drops trailing fraction zeros. The JSON overload sends reals and
 * integers to the matching overload and gives other values their text form.
 */
#include "core/number_text.h"

#include "core/json_read.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <string>

QString formatNumber(double value)
{
    char buf[kNumberTextCapacity];
    const std::size_t n = formatNumberChars(value, buf);
    return QString::fromLatin1(buf, static_cast<qsizetype>(n));
}

QString formatNumber(std::int64_t value)
{
    return QString::number(value);
}

namespace {

QString fixedText(double value, int fractionDigits)
{
    // These keep the general form, which may be NaN or an exponent text; below 1e21 the integer
    // part has at most 21 digits, so the buffer always has room.
    if (!std::isfinite(value) || std::fabs(value) >= 1e21) {
        return formatNumber(value);
    }
    if (fractionDigits < 0) {
        fractionDigits = 0;
    }
    std::string buf(static_cast<std::size_t>(340 + fractionDigits), '\0');
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, fractionDigits);
    return QString::fromLatin1(buf.data(), static_cast<qsizetype>(r.ptr - buf.data()));
}

QString stripTrailingZeros(QString text)
{
    // Without a point, the zeros of 100 are significant; with an exponent, 1.5e+30 would lose its
    // last zero.
    if (!text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('e'))) {
        return text;
    }
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text;
}

} // namespace

QString numToStringWithoutTrailingZeros(double value, std::optional<int> fractionDigits)
{
    return stripTrailingZeros(fractionDigits ? fixedText(value, *fractionDigits) : formatNumber(value));
}

QString numToStringWithoutTrailingZeros(std::int64_t value, std::optional<int> fractionDigits)
{
    if (fractionDigits) {
        return stripTrailingZeros(fixedText(static_cast<double>(value), *fractionDigits));
    }
    return formatNumber(value);
}

QString numToStringWithoutTrailingZeros(const Json& value, std::optional<int> fractionDigits)
{
    if (value.is_number_float()) {
        return numToStringWithoutTrailingZeros(value.get<double>(), fractionDigits);
    }
    if (value.is_number_integer()) {
        // An unsigned integer above the int64 range gives nothing here and falls through to
        // textForm.
        if (auto v = jsonread::lenientInt64(value)) {
            return numToStringWithoutTrailingZeros(*v, fractionDigits);
        }
    }
    return jsonread::textForm(value);
}
