/*
 * Checks a decoder that turns text into JSON where it can, and a search for the error text in an
 * RPC reply body. The tests run tables of inputs against expected results, then try the forms the
 * tables cannot hold. Undecodable input comes back unchanged or as no error, with no exception.
 */
#include "core/safe_parse.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

TEST(SafeParseTest, Table)
{
    // Only text that opens an array or object is decoded. " 42" is valid JSON too, yet it must
    // stay a string with its space, and a null QString gives an empty string, not a JSON null.
    const struct {
        QString in;
        Json out;
    } cases[] = {
        {QStringLiteral("  [1, 2]"), Json::array({1, 2})},
        {QStringLiteral("{\"a\": 1} "), Json::parse(R"({"a":1})")},
        {QStringLiteral("  {not json"), Json("  {not json")},
        {QStringLiteral("plain text"), Json("plain text")},
        {QStringLiteral(" 42"), Json(" 42")},
        {QString(), Json("")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safeParse(c.in), c.out) << c.in.toStdString();
    }
    const Json decoded = Json::parse(R"({"k": [1]})");
    EXPECT_EQ(safeParse(decoded), decoded);
    EXPECT_EQ(safeParse(Json(5)), Json(5));
    EXPECT_EQ(safeParse(Json(" [true]")), Json::array({true}));
}

TEST(GetRpcErrorTest, Table)
{
    // A msg of spaces counts as absent, so message is used, trimmed. Fields of the body win over
    // those in the nested response. The quoted part is unwrapped only after the exact prefix, and
    // only when it is neither empty nor broken by a newline.
    const struct {
        const char* body;
        std::optional<QString> error;
    } cases[] = {
        {R"({"msg": "   ", "message": "  device busy  "})", QStringLiteral("device busy")},
        {R"({"msg": "bad target"})", QStringLiteral("bad target")},
        {R"({"error": 404})", QStringLiteral("404")},
        {R"({"code": 500, "response": {"error": "inner failure"}})", QStringLiteral("inner failure")},
        {R"({"msg": "outer", "response": {"error": "inner"}})", QStringLiteral("outer")},
        {R"({"message": "Failed to process rpc command: \"timeout waiting\""})", QStringLiteral("timeout waiting")},
        {R"({"message": "Failed to process rpc command:\"x\""})", QStringLiteral("x")},
        {R"({"message": "Failed to process rpc command: \"a\nb\""})",
            QStringLiteral("Failed to process rpc command: \"a\nb\"")},
        {R"({"message": "failed to process rpc command: \"x\""})",
            QStringLiteral("failed to process rpc command: \"x\"")},
        {R"({"message": "Failed to process rpc command: \"\""})",
            QStringLiteral("Failed to process rpc command: \"\"")},
        {R"({"code": 500})", std::nullopt},
        {R"(["msg"])", std::nullopt},
        {"<html>502</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getRpcError(std::optional<QByteArray>(QByteArray(c.body))), c.error) << c.body;
    }
    EXPECT_EQ(getRpcError(std::optional<QByteArray>()), std::nullopt);
}

} // namespace
