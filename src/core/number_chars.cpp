/*
 * Turns a number into text by taking the shortest round-trip digits from the standard library and
 * placing the decimal point itself. The real form splits the scientific text into a digit string
 * and an exponent, then picks a plain or exponent layout from where the point falls. Neither form
 * writes a terminating zero, so callers must use the returned length.
 */
#include "core/number_chars.h"

#include <charconv>
#include <cmath>
#include <cstring>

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
        // from_chars accepts a minus sign but not a plus, so the plus is skipped.
        std::from_chars(*p == '+' ? p + 1 : p, end, exp);
    }
    // Strip trailing zeros of the digit string (to_chars leaves none but "0").
    while (k > 1 && digits[k - 1] == '0') {
        --k;
    }
    // 1234.5 arrives as 1.2345e+03: digits 12345, exp 3, n 4, so the point goes after the fourth
    // digit.
    const int n = exp + 1; // position of the decimal point relative to the digits

    if (digits[0] == '0' && k == 1) {
        // zero (signed zero keeps its sign)
        std::memcpy(o, "0.0", 3);
        return static_cast<std::size_t>(o - out) + 3;
    }
    // 1500 has digits 15 and n 4: two zeros fill up to the point, giving 1500.0.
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
        // 0.00015 has digits 15 and n -3, so three zeros follow the point.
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
        // 1.5e-07 has n -6, so e is -7; written without padding, the text is 1.5e-7.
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
