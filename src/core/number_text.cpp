#include "core/number_text.h"

#include "core/json_read.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

std::size_t copyLiteral(const char* text, char* out)
{
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return n;
}

} // namespace

std::size_t formatNumberChars(double value, char* out)
{
    if (std::isnan(value)) {
        return copyLiteral("NaN", out);
    }
    if (std::isinf(value)) {
        return copyLiteral(value < 0 ? "-Infinity" : "Infinity", out);
    }

    // Shortest round-trip digits in scientific form: "-d.ddde+XX".
    char sci[kNumberTextCapacity];
    auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char* p = sci;
    const char* end = res.ptr;

    char* o = out;
    if (*p == '-') {
        *o++ = '-';
        ++p;
    }
    char digits[24];
    int k = 0;
    while (p < end && *p != 'e') {
        if (*p != '.') {
            digits[k++] = *p;
        }
        ++p;
    }
    int exp = 0;
    if (p < end) {
        ++p; // 'e'
        std::from_chars(*p == '+' ? p + 1 : p, end, exp);
    }
    // Strip trailing zeros of the digit string (to_chars leaves none but "0").
    while (k > 1 && digits[k - 1] == '0') {
        --k;
    }
    const int n = exp + 1; // position of the decimal point relative to the digits

    if (digits[0] == '0' && k == 1) {
        // zero (signed zero keeps its sign)
        std::memcpy(o, "0.0", 3);
        return static_cast<std::size_t>(o - out) + 3;
    }
    if (k <= n && n <= 21) {
        std::memcpy(o, digits, k);
        o += k;
        for (int i = k; i < n; ++i) {
            *o++ = '0';
        }
        *o++ = '.';
        *o++ = '0';
    } else if (0 < n && n <= 21) {
        std::memcpy(o, digits, n);
        o += n;
        *o++ = '.';
        std::memcpy(o, digits + n, k - n);
        o += k - n;
    } else if (-6 < n && n <= 0) {
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -n; ++i) {
            *o++ = '0';
        }
        std::memcpy(o, digits, k);
        o += k;
    } else {
        *o++ = digits[0];
        if (k > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, k - 1);
            o += k - 1;
        }
        *o++ = 'e';
        const int e = n - 1;
        *o++ = e < 0 ? '-' : '+';
        auto r = std::to_chars(o, o + 8, e < 0 ? -e : e);
        o = r.ptr;
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t formatNumberChars(std::int64_t value, char* out)
{
    auto r = std::to_chars(out, out + kNumberTextCapacity, value);
    return static_cast<std::size_t>(r.ptr - out);
}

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
        if (auto v = jsonread::lenientInt64(value)) {
            return numToStringWithoutTrailingZeros(*v, fractionDigits);
        }
    }
    return jsonread::textForm(value);
}
