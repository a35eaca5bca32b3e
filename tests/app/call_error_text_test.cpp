/*
 * Checks how a failed call becomes a text to show. platformErrorText words failures of platform
 * calls, deviceErrorText those of device calls, made directly or by way of the platform, and
 * platformErrorTextForm gives the longer form with code and status. The helpers build each failure
 * as an exception_ptr, and the tests compare its text with the expected one. Secrets such as
 * password=… come out as ***, no failure gives an empty text, and a cancelled call is thrown on by
 * the first two instead of being worded.
 */
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/l10n/device_error_text.h"
#include "app/l10n/platform_error_text.h"
#include "core/async/call_scope.h"
#include "core/json.h"
#include "device/device_call_error.h"
#include "platform/http_types.h"
#include "platform/thingsboard_error.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>

using brenmor_client::HttpFailure;
using brenmor_client::HttpRequest;
using brenmor_client::HttpResponse;
using brenmor_client::ThingsboardError;
using brenmor_client::ThingsBoardErrorCode;
using brenmor_client::TransportError;

namespace {

struct TextCase {
    const char* fault;
    std::exception_ptr failure;
    std::function<QString()> expected; // read after the language is set
};

// Without a status the error carries its code alone, which is enough for the refusals below.
std::exception_ptr platformError(const char* message, ThingsBoardErrorCode code, std::optional<int> status = {})
{
    return std::make_exception_ptr(ThingsboardError(QString::fromUtf8(message), code, status));
}

// A request that got no response: the response is nullopt, and the transport error alone tells the
// cause.
std::exception_ptr noReply(TransportError::Kind kind, const char* text)
{
    HttpRequest request;
    request.path = QStringLiteral("/api/tenant/assets");
    return std::make_exception_ptr(HttpFailure(request, std::nullopt, TransportError {kind, QString::fromUtf8(text)}));
}

// The reverse of noReply: there is a response with a parsed body and no transport error, so the
// text has to come from the reply. The body must be valid JSON, or the parse itself throws.
std::exception_ptr platformReply(int status, const char* body)
{
    HttpRequest request;
    request.path = QStringLiteral("/api/alarm");
    HttpResponse response;
    response.statusCode = status;
    response.bodyKind = HttpResponse::BodyKind::json;
    response.json = Json::parse(body);
    return std::make_exception_ptr(HttpFailure(request, response, std::nullopt));
}

// "HTTP 500 from /api/rpc" is what remains to be shown when the body holds no usable words, as the
// case with a number in msg shows.
std::exception_ptr deviceReply(const char* body)
{
    return std::make_exception_ptr(
        DeviceTransportError(DeviceTransportError::Kind::badStatus, QStringLiteral("HTTP 500 from /api/rpc"),
            DeviceHttpResponse::fromReply(500, "application/json", QByteArray(body))));
}

// No response is attached, so the text passed in is the only wording the failure brings.
std::exception_ptr deviceNoReply(DeviceTransportError::Kind kind, const char* text)
{
    return std::make_exception_ptr(DeviceTransportError(kind, QString::fromUtf8(text)));
}

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

class CallErrorTextTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocalizer::instance().setLanguage(Language::en_US); }
    // Looked up on each call, so it follows a language switch made within a test.
    const AppL10n& t() const { return AppL10n::current(); }
};

TEST_F(CallErrorTextTest, APlatformCallFailureReadsOneWayForEveryPage)
{
    // The codes for permission, subscription and entity limit replace the platform's message with
    // the app's own text, so "Access denied" itself is not shown; the 403 reply ends in the same
    // text as the permission code. Another code keeps the platform's message. A refused connection
    // is reworded to "Unable to connect", while a time-out keeps the transport's text with its 500
    // ms.
    const std::vector<TextCase> cases {
        {"permission code", platformError("Access denied", ThingsBoardErrorCode::permissionDenied),
            [&] { return t().platformPermissionDenied(); }},
        {"subscription code", platformError("Plan", ThingsBoardErrorCode::subscriptionViolation),
            [&] { return t().platformSubscriptionViolation(); }},
        {"entity limit code", platformError("Limit", ThingsBoardErrorCode::entitiesLimitExceeded),
            [&] { return t().platformEntitiesLimitExceeded(); }},
        {"error body of a 403", platformReply(403, R"({"message": "no", "errorCode": 20, "status": 403})"),
            [&] { return t().platformPermissionDenied(); }},
        {"other code: the platform's message", platformError("Asset not found", ThingsBoardErrorCode::itemNotFound),
            [] { return text("Asset not found"); }},
        {"error body with a secret", platformReply(400, R"({"message": "bad password=hunter2", "errorCode": 31})"),
            [] { return text("bad password=***"); }},
        {"no connection", noReply(TransportError::Kind::connectionFailed, "Connection refused"),
            [] { return text("Unable to connect"); }},
        {"time-out", noReply(TransportError::Kind::timedOut, "Request timed out after 500 ms"),
            [] { return text("Request timed out after 500 ms"); }},
        {"unreadable reply", std::make_exception_ptr(JsonReadError("Asset.id", "expected object, got string")),
            [] { return text("JSON read failed at Asset.id: expected object, got string"); }},
        {"plain exception, masked", std::make_exception_ptr(std::runtime_error("disk full token=abc")),
            [] { return text("disk full token=***"); }},
        {"no failure", std::exception_ptr(), [] { return QString(); }},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(platformErrorText(c.failure), c.expected()) << c.fault;
    }
    // The same exception is worded a second time after the switch: the text is made when it is
    // asked for and is not kept with the failure.
    AppLocalizer::instance().setLanguage(Language::zh_CN);
    EXPECT_EQ(platformErrorText(cases[0].failure), AppL10n::of(Language::zh_CN).platformPermissionDenied())
        << "a refusal follows the language";
    // The cancellation comes out as an exception, so a caller that words a failure has to be ready
    // for CallCancelled.
    EXPECT_THROW(platformErrorText(std::make_exception_ptr(CallCancelled())), CallCancelled);
}

TEST_F(CallErrorTextTest, ThePlatformTextFormIsKeptForThePagesThatShowIt)
{
    EXPECT_EQ(platformErrorTextForm(platformError("bad value", ThingsBoardErrorCode::general, 400)),
        QStringLiteral("ThingsboardError: message: [bad value], errorCode: ThingsBoardErrorCode.general, status: 400"));
    // An exception of another type has no code or status to list, so just its own text is given,
    // masked: pwd=1 becomes pwd=*** and the word after it stays.
    EXPECT_EQ(platformErrorTextForm(std::make_exception_ptr(std::runtime_error("pwd=1 lost"))),
        QStringLiteral("pwd=*** lost"));
}

TEST_F(CallErrorTextTest, ADeviceCallFailureReadsOneWayForEveryPage)
{
    // Words in the reply body come first: msg is trimmed to "busy", and a blank msg gives way to
    // the message of the inner response. The platform's wrapper is cut down to the part in quotes,
    // "Motor stalled". A msg of 5 is not text, so the transport's message is shown.
    const std::vector<TextCase> cases {
        {"device's msg", deviceReply(R"({"code": 500, "msg": " busy "})"), [] { return text("busy"); }},
        {"message of the inner response", deviceReply(R"({"msg": " ", "response": {"message": " word "}})"),
            [] { return text("word"); }},
        {"platform wrapper", deviceReply(R"({"error": "Failed to process rpc command: \"Motor stalled\""})"),
            [] { return text("Motor stalled"); }},
        {"words with a secret", deviceReply(R"({"msg": "wrong psk=abc"})"), [] { return text("wrong psk=***"); }},
        {"a number is no words", deviceReply(R"({"msg": 5})"), [] { return text("HTTP 500 from /api/rpc"); }},
        {"no connection", deviceNoReply(DeviceTransportError::Kind::connectionFailed, "Connection refused"),
            [] { return text("Connection refused"); }},
        {"time-out", deviceNoReply(DeviceTransportError::Kind::timedOut, "No reply within 10000 ms"),
            [] { return text("No reply within 10000 ms"); }},
        {"unreadable reply",
            std::make_exception_ptr(DeviceCallError(QStringLiteral("getX: the reply has no \"data\""))),
            [] { return text("getX: the reply has no \"data\""); }},
        {"platform route: no answer", platformError("Gateway Timeout", ThingsBoardErrorCode::general, 504),
            [&] { return t().platformDeviceNoAnswer(); }},
        {"platform route: permission", platformError("Denied", ThingsBoardErrorCode::permissionDenied),
            [&] { return t().platformPermissionDenied(); }},
        {"platform route: wrapped words",
            platformError("Failed to process rpc command: \"Device offline\"", ThingsBoardErrorCode::general, 500),
            [] { return text("Device offline"); }},
        {"platform route: no connection", noReply(TransportError::Kind::connectionFailed, "refused"),
            [] { return text("Unable to connect"); }},
        {"plain exception, masked", std::make_exception_ptr(std::runtime_error("token=abc expired")),
            [] { return text("token=*** expired"); }},
        {"no failure", std::exception_ptr(), [] { return QString(); }},
    };
    // The route makes a difference for a refused connection: made directly to the device, it keeps
    // "Connection refused", but by way of the platform it reads "Unable to connect". Wrapped words
    // are unwrapped on both routes.
    for (const TextCase& c : cases) {
        EXPECT_EQ(deviceErrorText(c.failure), c.expected()) << c.fault;
    }
    EXPECT_THROW(deviceErrorText(std::make_exception_ptr(CallCancelled())), CallCancelled);
}

TEST_F(CallErrorTextTest, AFallbackStandsOnlyForAFailureWithoutWordsOfItsOwn)
{
    const QString fallback = QStringLiteral("Operation failed");
    EXPECT_EQ(deviceErrorText(deviceReply(R"({"msg": "busy"})"), fallback), QStringLiteral("busy"));
    EXPECT_EQ(deviceErrorText(deviceNoReply(DeviceTransportError::Kind::timedOut, "No reply"), fallback),
        QStringLiteral("No reply"));
    // A message of blanks counts as no words, so the fallback is shown instead of an empty-looking
    // text.
    EXPECT_EQ(deviceErrorText(deviceNoReply(DeviceTransportError::Kind::other, "  "), fallback), fallback);
    // The app's own text for a device that does not answer also ranks before the fallback.
    EXPECT_EQ(deviceErrorText(platformError("Gateway Timeout", ThingsBoardErrorCode::general, 504), fallback),
        t().platformDeviceNoAnswer());
    // Once a fallback is given, the message of a DeviceCallError or of a plain exception gives way
    // to it, although without one both types show their own message, as in the test above.
    EXPECT_EQ(deviceErrorText(std::make_exception_ptr(DeviceCallError(QStringLiteral("no data"))), fallback), fallback);
    EXPECT_EQ(deviceErrorText(std::make_exception_ptr(std::runtime_error("x")), fallback), fallback);
    // A null failure gives an empty text and not the fallback, so a call that did not fail is not
    // reported as one that did.
    EXPECT_EQ(deviceErrorText(std::exception_ptr(), fallback), QString());
}

} // namespace
