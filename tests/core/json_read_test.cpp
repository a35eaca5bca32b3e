/*
 * Checks how values are read out of a JSON object by key, in three grades of strictness. Strict
 * readers throw a JsonReadError carrying the key path, lenient ones give nothing for a wrong type
 * or range, and loose ones also convert between text, numbers and flags. Most tests read the same
 * sample object, so the grades can be compared on the same keys.
 */
#include "core/json_read.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

Json sample()
{
    // The large numbers sit at different edges: "wide" fits 64 bits but not a 32-bit int, "big" is
    // 2^64 - 1 and so above the signed 64-bit range, and "huge" is a real far beyond any integer.
    return Json::parse(R"({
        "text": "abc", "int": 7, "real": 2.9, "negReal": -2.9, "flag": true, "nul": null,
        "obj": {"x": 1}, "arr": [1, 2], "big": 18446744073709551615, "huge": 1e300,
        "numText": " 42 ", "realText": "3.5", "flagText": "true", "one": 1, "zero": 0, "two": 2,
        "wide": 3000000000
    })");
}

TEST(JsonReadTest, StrictReadersTellTypesApartAndGiveNothingForMissingOrNull)
{
    const Json j = sample();
    JsonObjectReader r(j, "Rec");
    EXPECT_EQ(r.string("text"), QStringLiteral("abc"));
    EXPECT_EQ(r.integer("int"), 7);
    EXPECT_EQ(r.integer("real"), 2) << "reals truncate toward zero";
    EXPECT_EQ(r.integer("negReal"), -2);
    EXPECT_DOUBLE_EQ(*r.real("int"), 7.0);
    EXPECT_EQ(r.boolean("flag"), true);
    EXPECT_FALSE(r.string("missing").has_value());
    EXPECT_FALSE(r.integer("nul").has_value());
    // A null counts as present for containsKey but not for has, and the optional readers treat it
    // like a missing key.
    EXPECT_TRUE(r.containsKey("nul"));
    EXPECT_FALSE(r.has("nul"));
    ASSERT_NE(r.object("obj"), nullptr);
    ASSERT_NE(r.array("arr"), nullptr);
    EXPECT_EQ(r.requireChild("obj").requireInteger<int>("x"), 1);
}

TEST(JsonReadTest, StrictFailuresNameTheKeyPath)
{
    const Json j = sample();
    JsonObjectReader r(j, "Rec");
    // The path is the reader's own name plus the key, and a child reader extends it: "x" read
    // through "obj" of "Rec" fails as "Rec.obj.x".
    const struct {
        std::function<void()> read;
        const char* path;
    } cases[] = {
        {[&] { r.string("int"); }, "Rec.int"},
        {[&] { r.boolean("flagText"); }, "Rec.flagText"},
        {[&] { r.integer("text"); }, "Rec.text"},
        {[&] { r.integer("real", RealToInt::Reject); }, "Rec.real"},
        {[&] { r.integer("big"); }, "Rec.big"},
        {[&] { r.integer("huge"); }, "Rec.huge"},
        {[&] { r.integer<int>("wide"); }, "Rec.wide"},
        {[&] { r.object("arr"); }, "Rec.arr"},
        {[&] { r.array("obj"); }, "Rec.obj"},
        {[&] { r.requireString("missing"); }, "Rec.missing"},
        {[&] { r.requireInteger("nul"); }, "Rec.nul"},
        {[&] { r.requireChild("obj").requireString("x"); }, "Rec.obj.x"},
    };
    for (const auto& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << "no failure at " << c.path;
        } catch (const JsonReadError& e) {
            EXPECT_EQ(e.path(), c.path);
        }
    }
    // A value that is no object fails when the reader is made, before a key is asked for.
    EXPECT_THROW(JsonObjectReader(Json::array(), "Top"), JsonReadError);
}

TEST(JsonReadTest, ValuesJsonCannotCarryFailInsteadOfCasting)
{
    Json j = Json::object();
    j["nan"] = std::nan("");
    j["inf"] = INFINITY;
    // The largest signed 64-bit integer, 2^63 - 1, has no exact double and rounds up to 2^63, so a
    // range check written as "greater than the maximum" would let this value through. The lower
    // bound, -2^63, is exact and must be accepted.
    j["edge"] = 9223372036854775808.0; // 2^63, just outside
    j["inside"] = -9223372036854775808.0;
    JsonObjectReader r(j, "Rec");
    EXPECT_THROW(r.integer("nan"), JsonReadError);
    EXPECT_THROW(r.real("inf"), JsonReadError);
    EXPECT_THROW(r.integer("edge"), JsonReadError);
    EXPECT_EQ(r.integer("inside"), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(r.lenientInteger("nan").has_value());
    EXPECT_FALSE(r.lenientReal("inf").has_value());
}

TEST(JsonReadTest, LenientReadersNeverFail)
{
    const Json j = sample();
    JsonObjectReader r(j, "Rec");
    EXPECT_FALSE(r.lenientString("int").has_value());
    EXPECT_FALSE(r.lenientBoolean("flagText").has_value());
    // Lenient does not mean converting: the text " 42 " gives nothing here, while looseInteger
    // reads it as 42.
    EXPECT_FALSE(r.lenientInteger("numText").has_value());
    EXPECT_FALSE(r.lenientInteger("big").has_value());
    EXPECT_FALSE(r.lenientInteger<int>("wide").has_value());
    EXPECT_EQ(r.lenientInteger("real"), 2);
    EXPECT_EQ(r.lenientReal("int"), 7.0);
}

TEST(JsonReadTest, LooseReadersAcceptTextNumbersAndFlagForms)
{
    const Json j = sample();
    JsonObjectReader r(j, "Rec");
    EXPECT_EQ(r.looseInteger("numText"), 42);
    // Text holding a real is truncated like a real: "3.5" gives 3.
    EXPECT_EQ(r.looseInteger("realText"), 3);
    EXPECT_EQ(r.looseReal("realText"), 3.5);
    EXPECT_EQ(r.looseBoolean("flagText"), true);
    EXPECT_EQ(r.looseBoolean("one"), true);
    EXPECT_EQ(r.looseBoolean("zero"), false);
    // Only 1 and 0 stand for flags among the numbers tried; 2 gives nothing instead of true.
    EXPECT_FALSE(r.looseBoolean("two").has_value());
    EXPECT_FALSE(r.looseInteger("text").has_value());
    EXPECT_EQ(r.looseString("int"), QStringLiteral("7"));
    EXPECT_EQ(r.looseString("real"), QStringLiteral("2.9"));
    EXPECT_FALSE(r.looseString("obj").has_value());
}

TEST(JsonReadTest, WritersKeepIntegersAndRealsApart)
{
    Json j = Json::object();
    j["a"] = 2;
    j["b"] = 2.0;
    // The ".0" keeps a real a real when the text is parsed again.
    EXPECT_EQ(dumpJson(j), R"({"a":2,"b":2.0})");
    EXPECT_EQ(jsonread::textForm(Json(2.0)), QStringLiteral("2.0"));
    EXPECT_EQ(jsonread::textForm(Json(true)), QStringLiteral("true"));
}

} // namespace
