/*
 * Checks how numbers become text. formatNumber gives a real the shortest digits that read back to
 * the same value and keeps a ".0" on whole ones, while numToStringWithoutTrailingZeros drops that
 * ending and can round to a number of decimals.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

TEST(NumberTextTest, RealsUseTheShortestRoundTripForm)
{
    // The table pins where the exponent form begins: 0.000001 is still written out but 1e-7 is
    // not, and 123456789012345680000 is written out while 1e21 is not. Negative zero keeps its
    // sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3.0"},
        {100.0, "100.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {-12.345, "-12.345"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.000001, "0.000001"},
        {1.5e-7, "1.5e-7"},
        {1e-7, "1e-7"},
        {123456789012345680000.0, "123456789012345680000.0"},
        {1e21, "1e+21"},
        {1.23e22, "1.23e+22"},
        {-2.5e-10, "-2.5e-10"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {std::nan(""), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.value).toStdString(), c.text) << c.text;
    }
}

TEST(NumberTextTest, IntegersAreTheirDigits)
{
    EXPECT_EQ(formatNumber(std::int64_t {100}), QStringLiteral("100"));
    // The minimum has no positive counterpart in 64 bits, so forming digits by negating the value
    // first would overflow.
    EXPECT_EQ(formatNumber(std::numeric_limits<std::int64_t>::min()), QStringLiteral("-9223372036854775808"));
}

TEST(NumberTextTest, WithoutTrailingZeros)
{
    EXPECT_EQ(numToStringWithoutTrailingZeros(std::int64_t {100}), QStringLiteral("100"));
    EXPECT_EQ(numToStringWithoutTrailingZeros(100.0), QStringLiteral("100"));
    EXPECT_EQ(numToStringWithoutTrailingZeros(0.0), QStringLiteral("0"));
    EXPECT_EQ(numToStringWithoutTrailingZeros(2.0, 6), QStringLiteral("2"));
    EXPECT_EQ(numToStringWithoutTrailingZeros(2.50), QStringLiteral("2.5"));
    EXPECT_EQ(numToStringWithoutTrailingZeros(0.1234567, 6), QStringLiteral("0.123457"));
    // Rounding comes before the trimming: one decimal gives "-1.0", which then loses its ".0".
    EXPECT_EQ(numToStringWithoutTrailingZeros(-1.005, 1), QStringLiteral("-1"));
    // The zeros of an integer are part of its value; only those after a decimal point may go.
    EXPECT_EQ(numToStringWithoutTrailingZeros(std::int64_t {100}, 2), QStringLiteral("100"));
    // exponent forms are left whole: "1.5e-10" must not lose its last digit
    EXPECT_EQ(numToStringWithoutTrailingZeros(1.5e-7), QStringLiteral("1.5e-7"));
    EXPECT_EQ(numToStringWithoutTrailingZeros(1.5e-10), QStringLiteral("1.5e-10"));
    EXPECT_EQ(numToStringWithoutTrailingZeros(1e21), QStringLiteral("1e+21"));
}

TEST(NumberTextTest, JsonNumbersKeepTheirKind)
{
    EXPECT_EQ(numToStringWithoutTrailingZeros(Json(100)), QStringLiteral("100"));
    EXPECT_EQ(numToStringWithoutTrailingZeros(Json(2.25)), QStringLiteral("2.25"));
    EXPECT_EQ(numToStringWithoutTrailingZeros(Json(2.0)), QStringLiteral("2"));
}

TEST(NumberTextTest, EveryFormattedRealReadsBackToTheSameValue)
{
    // 0.30000000000000004 needs all 17 digits to differ from 0.3. The literal 9007199254740993 is
    // 2^53 + 1, which a double cannot hold, so the value compared is the already rounded one.
    const double values[] = {0.1, 0.2, 0.30000000000000004, 1e-300, 123.456, 9007199254740993.0, -7.77e-5};
    for (double v : values) {
        EXPECT_EQ(formatNumber(v).toDouble(), v) << formatNumber(v).toStdString();
    }
}

} // namespace
