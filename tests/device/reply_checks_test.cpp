// The reply checks of the device calls: they keep JSON types (the number 200 is not
// the text "200") and differ in how they read `msg`.
#include "device/api_error.h"
#include "device/device_call_error.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Runs the same reply bodies through three success checks and through ApiError, which are not
// equally strict, and pins where they part. Later tests follow a failure on its way to the user:
// ApiError picks a message from a body or an exception, and DeviceRefusalError judges a reply that
// arrived with HTTP 200. DeviceHttpResponse supplies the decoded body to both, so the last test
// fixes when a reply counts as JSON and when it stays text.
struct CheckCase {
    const char* body; // JSON text of the reply body
    bool anyCase; // code or success, any case
    bool exact; // code or exact success
    bool codeOnly;
    bool apiOk; // ApiError.tryFromResponse gives no error
};

class ReplyChecks : public ::testing::TestWithParam<CheckCase> { };

// Each body is judged four times. A row with mixed results, such as the bare msg "SUCCESS", shows
// that one check cannot be swapped for another without changing which replies count as done.
TEST_P(ReplyChecks, JudgeTheReply)
{
    const CheckCase& c = GetParam();
    const Json body = Json::parse(c.body);
    SCOPED_TRACE(c.body);
    EXPECT_EQ(replycheck::codeOrSuccessAnyCase(body), c.anyCase);
    EXPECT_EQ(replycheck::codeOrExactSuccess(body), c.exact);
    EXPECT_EQ(replycheck::codeOnly(body), c.codeOnly);
    // Negated because tryFromBody returns the error: no value means that the reply was fine.
    EXPECT_EQ(!ApiError::tryFromBody(body).has_value(), c.apiOk);
}

// Bodies that are not objects fail all four checks, even a list whose only element would pass. The
// same goes for an empty object: silence is not success.
INSTANTIATE_TEST_SUITE_P(Bodies, ReplyChecks,
    ::testing::Values(CheckCase {R"({"code": "200", "msg": "success"})", true, true, true, true},
        CheckCase {R"({"code": "200"})", true, true, true, true},
        CheckCase {R"({"code": 200})", false, false, false, true}, // a number is not the text
        CheckCase {R"({"code": "0"})", false, false, false, true}, // only the measurement check
        CheckCase {R"({"code": 0, "msg": "ok"})", false, false, false, true},
        CheckCase {R"({"code": " 200 "})", false, false, false, true}, // trimmed only there
        CheckCase {R"({"msg": "success"})", true, true, false, true},
        CheckCase {R"({"msg": "SUCCESS"})", true, false, false, true},
        CheckCase {R"({"msg": " success "})", false, false, false, true},
        CheckCase {R"({"code": "500", "msg": "busy"})", false, false, false, false},
        CheckCase {R"({"code": "500"})", false, false, false, false}, CheckCase {R"({})", false, false, false, false},
        CheckCase {R"({"msg": null})", false, false, false, false}, CheckCase {R"("ok")", false, false, false, false},
        CheckCase {R"([{"code": "200"}])", false, false, false, false}));

TEST(ApiErrorTest, TakesTheFirstNonBlankMessage)
{
    // The fields are tried in the order msg, message, error. Here msg is a blank and message is
    // empty, so both are passed over and "busy" is taken.
    EXPECT_EQ(ApiError::tryFromBody(Json::parse(R"({"code": "500", "msg": " ", "message": "", "error": "busy"})")),
        ApiError {QStringLiteral("busy")});
    // The text is trimmed before it is kept.
    EXPECT_EQ(ApiError::tryFromBody(Json::parse(R"({"code": "500", "msg": " refused "})")),
        ApiError {QStringLiteral("refused")});
    // A value that is not text is still shown, in its JSON form: the number 42 becomes "42".
    EXPECT_EQ(ApiError::tryFromBody(Json::parse(R"({"code": "500", "error": 42})")), ApiError {QStringLiteral("42")});
    // An ApiError without a message still means failure; only std::nullopt means that there was no
    // error.
    EXPECT_EQ(ApiError::tryFromBody(Json::parse(R"({"code": "500"})")), ApiError {});
    // A text body: decoded when it looks like JSON, else an error without message.
    EXPECT_EQ(ApiError::tryFromBody(Json("ok")), ApiError {});
    // The leading space does not keep the text from being decoded, and the code inside it then
    // counts as success.
    EXPECT_EQ(ApiError::tryFromBody(Json(R"( {"code": "200"})")), std::nullopt);
    // The closing brace is missing, so decoding fails. The msg that can be read by eye is not
    // picked out.
    EXPECT_EQ(ApiError::tryFromBody(Json(R"({"code": "9", "msg": "no")")), ApiError {});
}

TEST(ApiErrorTest, FromATransportErrorReadsTheReplyBody)
{
    // Makes the error of an HTTP 500 that did bring a reply, so the body can be searched before
    // the error's own text is used.
    const auto withBody = [](const char* body) {
        return DeviceTransportError(DeviceTransportError::Kind::badStatus, QStringLiteral("HTTP 500 from /api/rpc"),
            DeviceHttpResponse::fromReply(500, "application/json", QByteArray(body)));
    };
    EXPECT_EQ(ApiError::fromException(std::make_exception_ptr(withBody(R"({"message": "device busy"})"))),
        ApiError {QStringLiteral("device busy")});
    // The wrapping around an RPC failure is removed, both the leading phrase and the quotes, which
    // leaves only the inner text.
    EXPECT_EQ(ApiError::fromException(
                  std::make_exception_ptr(withBody(R"({"message": "Failed to process rpc command: \"timeout\""})"))),
        ApiError {QStringLiteral("timeout")});
    // No message in the reply: the transport error's own text.
    EXPECT_EQ(ApiError::fromException(std::make_exception_ptr(withBody(R"({"code": "500"})"))),
        ApiError {QStringLiteral("HTTP 500 from /api/rpc")});
    EXPECT_EQ(ApiError::fromException(std::make_exception_ptr(DeviceCallError(QStringLiteral("没有可用的连接方式")))),
        ApiError {QStringLiteral("没有可用的连接方式")});
}

TEST(DeviceRefusal, RefusesOnlyAnotherCodeWithoutSuccess)
{
    // The HTTP status is 200 on purpose: what is judged here is the code inside the body.
    const auto refusal = [](const char* body) {
        return DeviceRefusalError::check(DeviceHttpResponse::fromReply(200, "application/json", QByteArray(body)));
    };
    EXPECT_FALSE(refusal(R"({"code": "200", "msg": "whatever"})"));
    EXPECT_FALSE(refusal(R"({"code": 200})"));
    EXPECT_FALSE(refusal(R"({"code": "0"})"));
    // A success message outweighs a refusing code, in any letter case.
    EXPECT_FALSE(refusal(R"({"code": "409", "msg": "Success"})"));
    EXPECT_FALSE(refusal(R"({"msg": "anything"})")); // no code: nothing to judge
    EXPECT_FALSE(refusal(R"({"code": null})"));
    auto refused = refusal(R"({"code": "409", "msg": "target already exists"})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), QStringLiteral("target already exists"));
    // The code is a number and there is no message, so the text is built from the code.
    refused = refusal(R"({"code": 500})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), QStringLiteral("The device refused the request (code 500)"));
}

TEST(DeviceHttpResponseTest, DecodesJsonRepliesAndKeepsTextAsText)
{
    // The charset parameter after the media type does not stop the body from being decoded.
    EXPECT_EQ(DeviceHttpResponse::fromReply(200, "application/json; charset=utf-8", R"({"a": 1})").body(),
        Json::parse(R"({"a": 1})"));
    // The same bytes under text/plain stay one JSON string, so the content type decides and not
    // the look of the body.
    EXPECT_EQ(DeviceHttpResponse::fromReply(200, "text/plain", R"({"a": 1})").body(), Json(R"({"a": 1})"));
    // A body that claims to be JSON but cannot be parsed is kept as text and raises nothing.
    EXPECT_EQ(DeviceHttpResponse::fromReply(200, "application/json", "not json").body(), Json("not json"));
    EXPECT_FALSE(DeviceHttpResponse::fromReply(204, "", "").hasBody());
    // The text form masks the password value, so it can be written to a log.
    EXPECT_EQ(DeviceHttpResponse::fromReply(200, "application/json", R"({"password": "p"})").toString(),
        QStringLiteral(R"({"password":"***"})"));
}

} // namespace
