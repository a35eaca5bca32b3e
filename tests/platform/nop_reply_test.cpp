/*
 * Checks unwrapNopReply, which takes a reply envelope apart and either returns its payload or
 * throws ThingsboardError. Both tests walk through a table of replies, the first for accepted ones
 * and the second for refusals.
 */
#include "platform/nop_reply.h"
#include "platform/thingsboard_error.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brenmor_client;

TEST(NopReplyTest, SuccessGivesDataOrTheWholeReply)
{
    // A "data" field is returned even when it is null; without one the whole reply is the result.
    // Status 0 means success as a number or as text, and a code beside it is ignored. A reply that
    // is a text is parsed as JSON, except the empty text, which stays as it is.
    const struct {
        Json reply;
        Json result;
    } cases[] = {
        {Json::parse(R"({"status": 0, "code": "ignored", "data": {"a": 1}})"), Json::parse(R"({"a": 1})")},
        {Json::parse(R"({"status": 0})"), Json::parse(R"({"status": 0})")},
        {Json::parse(R"({"status": "0", "data": null})"), Json()},
        {Json::parse(R"({"code": null, "data": [1]})"), Json::parse("[1]")},
        {Json("[1, 2]"), Json::parse("[1, 2]")},
        {Json(""), Json("")},
        {Json(5), Json(5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(dumpJson(c.reply));
        EXPECT_EQ(unwrapNopReply(c.reply), c.result);
    }
    EXPECT_THROW(unwrapNopReply(Json("not json")), JsonReadError);
}

TEST(NopReplyTest, AnEnvelopeErrorBecomesAThingsboardError)
{
    // A blank "msg" gives the fixed text, and "msg" is preferred to "message". The status "7"
    // becomes the number 7, and the code is kept unchanged as the cause.
    const struct {
        const char* reply;
        QString message;
        std::optional<int> status;
        Json cause;
    } cases[] = {
        {R"({"code": "E1", "msg": "   "})", QStringLiteral("Nop request failed"), std::nullopt, Json("E1")},
        {R"({"status": 401, "message": " denied "})", QStringLiteral("denied"), 401, Json()},
        {R"({"status": "7", "msg": "m", "message": "n", "code": 3})", QStringLiteral("m"), 7, Json(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        try {
            unwrapNopReply(Json::parse(c.reply));
            ADD_FAILURE() << "passed";
        } catch (const ThingsboardError& e) {
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.errorCode, ThingsBoardErrorCode::general);
            EXPECT_EQ(e.status, c.status);
            // A missing cause is compared as JSON null, so the table needs no separate form for
            // it.
            EXPECT_EQ(e.cause ? *e.cause : Json(), c.cause);
        }
    }
}
