/*
 * Checks how platform JSON becomes attribute entries, time series entries and TsValue objects, and
 * which input is refused. Each test parses literal JSON and hands it to a converter, then compares
 * kinds, values and text. Nulls show the main difference: a null attribute fails the whole reply,
 * a null time series point is skipped, and a TsValue keeps it as an empty optional.
 */
#include "platform/telemetry_values.h"
#include "platform/thingsboard_error.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brenmor_client;

namespace {

Json J(const char* text)
{
    // Malformed text throws here, so a typo in a literal ends the test instead of giving an empty
    // value.
    return Json::parse(text);
}

} // namespace

TEST(TelemetryValuesTest, AttributeValuesBecomeTheirKinds)
{
    const auto entries = RestJsonConverter::toAttributes(J(R"([
        {"key": "active", "value": true, "lastUpdateTs": 5},
        {"key": "count", "value": 3, "lastUpdateTs": 6},
        {"key": "ratio", "value": 3.5, "lastUpdateTs": 7},
        {"key": "whole", "value": 2.0, "lastUpdateTs": 7},
        {"key": "info", "value": {"a": 1}, "lastUpdateTs": 8},
        {"key": "list", "value": [1, "x"], "lastUpdateTs": 8},
        {"key": "name", "value": "Pier", "lastUpdateTs": 9}])"));
    // The entries keep the order of the reply, which the indexes below rely on.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].getKey(), QStringLiteral("active"));
    EXPECT_TRUE(entries[0].getBooleanValue());
    EXPECT_EQ(entries[0].lastUpdateTs, 5);
    EXPECT_EQ(entries[1].kv.dataType(), DataType::LONG);
    EXPECT_EQ(std::get<std::int64_t>(entries[1].getValue()), 3);
    EXPECT_EQ(entries[2].kv.dataType(), DataType::DOUBLE);
    EXPECT_EQ(entries[3].kv.dataType(), DataType::DOUBLE) << "a whole real stays a real";
    // Objects and arrays come back as compact text: the space in {"a": 1} is gone.
    EXPECT_EQ(entries[4].getJsonValue(), QStringLiteral(R"({"a":1})"));
    EXPECT_EQ(entries[5].getJsonValue(), QStringLiteral(R"([1,"x"])"));
    EXPECT_EQ(std::get<QString>(entries[6].getValue()), QStringLiteral("Pier"));
    EXPECT_FALSE(entries[6].getBooleanValue());
    // Asking a text entry for JSON gives an empty optional, not an exception.
    EXPECT_FALSE(entries[6].getJsonValue().has_value());
    // A null reply counts as no attributes, just like an empty array.
    EXPECT_TRUE(RestJsonConverter::toAttributes(Json()).empty());
    EXPECT_TRUE(RestJsonConverter::toAttributes(J("[]")).empty());
}

TEST(TelemetryValuesTest, ANullOrUnrepresentableAttributeFailsTheWholeReply)
{
    // The first reply has a valid "a" before the null "b" and still throws, so no partial result
    // is returned. An absent value gives the same message as null. 18446744073709551615 is 2^64 -
    // 1, above the int64 maximum of 9223372036854775807, so it does not fit a LONG.
    const struct {
        const char* reply;
        const char* message;
    } cases[] = {
        {R"([{"key": "a", "value": 1, "lastUpdateTs": 1}, {"key": "b", "value": null, "lastUpdateTs": 1}])",
            "Can't parse value: null"},
        {R"([{"key": "b", "lastUpdateTs": 1}])", "Can't parse value: null"},
        {R"([{"key": "big", "value": 18446744073709551615, "lastUpdateTs": 1}])",
            "Can't parse value: 18446744073709551615"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        try {
            RestJsonConverter::toAttributes(J(c.reply));
            ADD_FAILURE() << "read";
        } catch (const ThingsboardError& e) {
            EXPECT_EQ(e.message, QString::fromLatin1(c.message));
            EXPECT_EQ(e.errorCode, ThingsBoardErrorCode::invalidArguments);
        }
    }
    // A text timestamp and an absent key are errors of structure, reported as JsonReadError rather
    // than ThingsboardError.
    EXPECT_THROW(
        RestJsonConverter::toAttributes(J(R"([{"key": "a", "value": 1, "lastUpdateTs": "1"}])")), JsonReadError);
    EXPECT_THROW(RestJsonConverter::toAttributes(J(R"([{"value": 1, "lastUpdateTs": 1}])")), JsonReadError);
}

TEST(TelemetryValuesTest, TimeseriesAreFlatKeyByKeyAndSkipNullValues)
{
    const auto entries = RestJsonConverter::toTimeseries(J(R"({
        "x": [{"ts": 3, "value": 1.5}, {"ts": 2, "value": null}, {"ts": 1}],
        "empty": [{"ts": 3, "value": null}],
        "flag": [{"ts": 4, "value": false}]})"));
    // Of the five points two remain, x at 3 and flag at 4. A key whose points are all null leaves
    // no entry.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].getKey(), QStringLiteral("x"));
    EXPECT_EQ(entries[0].ts, 3);
    // "x" comes before "flag", so entries follow the reply and not the alphabet.
    EXPECT_EQ(entries[1].getKey(), QStringLiteral("flag"));
    EXPECT_EQ(entries[1].kv.dataType(), DataType::BOOLEAN);
    EXPECT_TRUE(RestJsonConverter::toTimeseries(J("{}")).empty());
    EXPECT_THROW(RestJsonConverter::toTimeseries(J(R"({"x": {"ts": 1}})")), JsonReadError);
    EXPECT_EQ(entries[0].toString(),
        QStringLiteral("BasicTsKvEntry{ts: 3, kv: DoubleDataEntry{value: 1.5} BasicKvEntry{key: x}}"));
}

TEST(TelemetryValuesTest, TsValuesKeepTheirValueAsText)
{
    // Numbers keep their JSON spelling (12.0 does not become 12), strings lose their quotes, and
    // null gives nullopt rather than the text "null".
    const struct {
        const char* value;
        std::optional<QString> text;
    } cases[] = {
        {"12.0", QStringLiteral("12.0")},
        {"7", QStringLiteral("7")},
        {"false", QStringLiteral("false")},
        {R"("t")", QStringLiteral("t")},
        {R"({"a": [1]})", QStringLiteral(R"({"a":[1]})")},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Json json = Json::object();
        json["ts"] = 5;
        json["value"] = J(c.value);
        EXPECT_EQ(TsValue::fromJson(json).value, c.text);
        // The list form carries the same data by position: timestamp first, then value.
        Json list = Json::array({5, J(c.value)});
        EXPECT_EQ(TsValue::fromJsonList(list).value, c.text);
    }
    EXPECT_THROW(TsValue::fromJson(J(R"({"value": 1})")), JsonReadError);
    const ComparisonTsValue pair
        = ComparisonTsValue::fromJson(J(R"({"current": {"ts": 2, "value": 1}, "previous": null})"));
    EXPECT_EQ(pair.current.value, QStringLiteral("1"));
    EXPECT_FALSE(pair.previous.has_value());
    EXPECT_EQ(pair.current.toString(), QStringLiteral("TsValue{ts: 2, value: 1}"));
}

TEST(TelemetryValuesTest, AttributeScopesReadWithoutCase)
{
    EXPECT_EQ(attributeScopeFromString(QStringLiteral("shared_scope")), AttributeScope::SHARED_SCOPE);
    // LATEST_TELEMETRY belongs to the separate LatestTelemetry enum, so the attribute scope lookup
    // refuses it.
    EXPECT_THROW(attributeScopeFromString(QStringLiteral("LATEST_TELEMETRY")), JsonReadError);
    EXPECT_EQ(toShortString(LatestTelemetry::LATEST_TELEMETRY), QStringLiteral("LATEST_TELEMETRY"));
}
