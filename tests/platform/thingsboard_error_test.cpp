/*
 * Checks how failures of different origin become one ThingsboardError with a message, an optional
 * error code and an optional status. Two helpers build failures as exception pointers, one for a
 * reply with an error status and one for a request that got no reply, and toThingsboardError
 * converts them. Error bodies are also read directly through fromJson. Most cases sit in tables,
 * with the case named in the trace so that a failing row can be found.
 */
#include "platform/http_types.h"
#include "platform/thingsboard_error.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brenmor_client;

namespace {

// Builds the failure for a reply that did arrive, so there is no transport error in it. The body
// counts only if a kind is given; with the default it is ignored. For the JSON kind the text must
// parse, or the helper itself throws.
std::exception_ptr replyFailure(int status, QString statusText,
    HttpResponse::BodyKind kind = HttpResponse::BodyKind::none, const QString& body = {})
{
    HttpResponse response;
    response.statusCode = status;
    response.statusText = std::move(statusText);
    response.bodyKind = kind;
    if (kind == HttpResponse::BodyKind::json) {
        response.json = Json::parse(body.toStdString());
    } else if (kind == HttpResponse::BodyKind::text) {
        response.text = body;
    }
    HttpRequest request;
    request.path = QStringLiteral("/api/x");
    return std::make_exception_ptr(HttpFailure(request, response, std::nullopt));
}

// Builds the failure for a request without a reply. With no response in it there is no status to
// take over, so the converted error has none either.
std::exception_ptr transportFailure(TransportError::Kind kind, const QString& text)
{
    HttpRequest request;
    request.path = QStringLiteral("/api/x");
    return std::make_exception_ptr(HttpFailure(request, std::nullopt, TransportError {kind, text}));
}

} // namespace

TEST(ThingsboardErrorTest, CodesReadByTheNumbersThePlatformSendsAndFallBackToGeneral)
{
    // Every member with its number, both ways.
    const std::pair<ThingsBoardErrorCode, int> table[] = {
        {ThingsBoardErrorCode::general, 2},
        {ThingsBoardErrorCode::authentication, 10},
        {ThingsBoardErrorCode::jwtTokenExpired, 11},
        {ThingsBoardErrorCode::tenantTrialExpired, 12},
        {ThingsBoardErrorCode::credentialsExpired, 15},
        {ThingsBoardErrorCode::permissionDenied, 20},
        {ThingsBoardErrorCode::invalidArguments, 30},
        {ThingsBoardErrorCode::badRequestParams, 31},
        {ThingsBoardErrorCode::itemNotFound, 32},
        {ThingsBoardErrorCode::tooManyRequests, 33},
        {ThingsBoardErrorCode::tooManyUpdates, 34},
        {ThingsBoardErrorCode::versionConflict, 35},
        {ThingsBoardErrorCode::subscriptionViolation, 40},
        {ThingsBoardErrorCode::entitiesLimitExceeded, 41},
        {ThingsBoardErrorCode::passwordViolation, 45},
        {ThingsBoardErrorCode::database, 46},
    };
    // Going through both directions catches a number assigned to the wrong code as well as a code
    // missing from the reverse lookup.
    for (const auto& [code, number] : table) {
        SCOPED_TRACE(errorCodeName(code).toStdString());
        EXPECT_EQ(errorCodeNumber(code), number);
        EXPECT_EQ(errorCodeFromNumber(number), code);
    }
    EXPECT_EQ(errorCodeName(ThingsBoardErrorCode::entitiesLimitExceeded), QStringLiteral("entitiesLimitExceeded"));
    // An unknown number must not be rejected, so that a code the client has not heard of still
    // gives a usable error.
    EXPECT_EQ(errorCodeFromNumber(999), ThingsBoardErrorCode::general);
    // HTTP statuses have their own lookup: status 429 gives tooManyRequests, whose number as an
    // error code is 33.
    EXPECT_EQ(errorCodeFromHttpStatus(429), ThingsBoardErrorCode::tooManyRequests);
    EXPECT_EQ(errorCodeFromHttpStatus(418), ThingsBoardErrorCode::general);
}

TEST(ThingsboardErrorTest, ErrorBodiesAreReadLeniently)
{
    // An absent or null errorCode leaves the code empty, while one that is present but unknown or
    // unreadable, such as 999 or "abc", becomes general. Numbers are accepted as text, and 404.7
    // is cut to 404. A blank message gives way to msg, and then to error. Texts are trimmed, so "
    // x " becomes "x". A path is put in front when neither message nor msg is there.
    const struct {
        const char* body;
        QString message;
        std::optional<ThingsBoardErrorCode> code;
        std::optional<int> status;
    } cases[] = {
        {R"({"errorCode": 35})", QStringLiteral("Unknown error"), ThingsBoardErrorCode::versionConflict, {}},
        {R"({"status": 403, "message": "The subscription forbids it", "errorCode": 40})",
            QStringLiteral("The subscription forbids it"), ThingsBoardErrorCode::subscriptionViolation, 403},
        {R"({"status": 403, "message": "Too many devices", "errorCode": 41})", QStringLiteral("Too many devices"),
            ThingsBoardErrorCode::entitiesLimitExceeded, 403},
        {R"({"errorCode": "11", "message": "Token has expired"})", QStringLiteral("Token has expired"),
            ThingsBoardErrorCode::jwtTokenExpired, {}},
        {R"({"errorCode": 999, "msg": " x "})", QStringLiteral("x"), ThingsBoardErrorCode::general, {}},
        {R"({"errorCode": "abc"})", QStringLiteral("Unknown error"), ThingsBoardErrorCode::general, {}},
        {R"({"errorCode": null, "status": 404.7})", QStringLiteral("Unknown error"), std::nullopt, 404},
        {R"({"status": "500", "message": "  ", "msg": "from msg"})", QStringLiteral("from msg"), std::nullopt, 500},
        {R"({"error": "Bad Request", "path": " /api/x "})", QStringLiteral("Path '/api/x': Bad Request"), std::nullopt,
            {}},
        {R"({"path": "/api/y"})", QStringLiteral("Path '/api/y': Unknown error"), std::nullopt, {}},
        {R"({"message": 42})", QStringLiteral("42"), std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const ThingsboardError e = ThingsboardError::fromJson(Json::parse(c.body));
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.errorCode, c.code);
        EXPECT_EQ(e.status, c.status);
    }
    // The cause is taken from code if there is one, here 7, and from error only without it.
    EXPECT_EQ(*ThingsboardError::fromJson(Json::parse(R"({"code": 7, "error": "e"})")).cause, Json(7));
    EXPECT_EQ(*ThingsboardError::fromJson(Json::parse(R"({"error": "e"})")).cause, Json("e"));
}

TEST(ThingsboardErrorTest, FailedRepliesConvertFromBodyThenStatus)
{
    using Kind = HttpResponse::BodyKind;
    // A usable message in the body wins over the status line. A blank text or a JSON list offers
    // none, so the message is built from status and status text, as in "400: Bad Request". A code
    // missing from the body is derived from the status: 404 gives itemNotFound, 403
    // permissionDenied, 500 and 502 general. A refused connection gets a fixed message in place of
    // its own text, whereas a time-out keeps its text because that names the limit.
    const struct {
        const char* name;
        std::exception_ptr failure;
        QString message;
        ThingsBoardErrorCode code;
        std::optional<int> status;
    } cases[] = {
        {"502 without body", replyFailure(502, QStringLiteral("Bad Gateway")), QStringLiteral("502: Bad Gateway"),
            ThingsBoardErrorCode::general, 502},
        {"502 without status text", replyFailure(502, QString()), QStringLiteral("502: Unknown"),
            ThingsBoardErrorCode::general, 502},
        {"401 error body",
            replyFailure(401, QStringLiteral("Unauthorized"), Kind::json,
                QStringLiteral(R"({"message": "Authentication failed", "errorCode": 10})")),
            QStringLiteral("Authentication failed"), ThingsBoardErrorCode::authentication, 401},
        {"404 body with status only",
            replyFailure(404, QStringLiteral("Not Found"), Kind::json, QStringLiteral(R"({"status": 404})")),
            QStringLiteral("Unknown error"), ThingsBoardErrorCode::itemNotFound, 404},
        {"plain text body", replyFailure(500, QStringLiteral("Internal"), Kind::text, QStringLiteral("  it broke \n")),
            QStringLiteral("it broke"), ThingsBoardErrorCode::general, 500},
        {"text holding an error object",
            replyFailure(403, QStringLiteral("Forbidden"), Kind::text, QStringLiteral(R"( {"message": "No access"} )")),
            QStringLiteral("No access"), ThingsBoardErrorCode::permissionDenied, 403},
        {"blank text", replyFailure(400, QStringLiteral("Bad Request"), Kind::text, QStringLiteral("   ")),
            QStringLiteral("400: Bad Request"), ThingsBoardErrorCode::badRequestParams, 400},
        {"JSON list body", replyFailure(429, QStringLiteral("Too Many Requests"), Kind::json, QStringLiteral("[1]")),
            QStringLiteral("429: Too Many Requests"), ThingsBoardErrorCode::tooManyRequests, 429},
        {"refused connection", transportFailure(TransportError::Kind::connectionFailed, QStringLiteral("refused")),
            QStringLiteral("Unable to connect"), ThingsBoardErrorCode::general, std::nullopt},
        {"time-out", transportFailure(TransportError::Kind::timedOut, QStringLiteral("Request timed out after 5 ms")),
            QStringLiteral("Request timed out after 5 ms"), ThingsBoardErrorCode::general, std::nullopt},
        {"other failure", std::make_exception_ptr(std::runtime_error("boom")), QStringLiteral("boom"),
            ThingsBoardErrorCode::general, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In this table each converted failure ends up with a code, general at the least; only the
        // status may stay empty, when no reply came.
        const ThingsboardError e = toThingsboardError(c.failure);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.errorCode, c.code);
        EXPECT_EQ(e.status, c.status);
    }
}

TEST(ThingsboardErrorTest, AThingsboardErrorConvertsToItselfAndPrintsItsTextForm)
{
    // Has neither code nor status. Conversion must not fill in general as it does for other
    // failures, since callers can tell by the gap that no reply was involved.
    ThingsboardError original(QStringLiteral("Unauthorized!"));
    // Set to a value other than the expected default, so that an error rebuilt from its message
    // alone would be noticed.
    original.expiredAtSend = true;
    const ThingsboardError same = toThingsboardError(std::make_exception_ptr(original));
    EXPECT_EQ(same.message, original.message);
    EXPECT_FALSE(same.errorCode.has_value());
    EXPECT_TRUE(same.expiredAtSend);
    // Empty fields are printed as null, and a code that is set appears with its type name in
    // front, as the next check shows.
    EXPECT_EQ(
        same.toString(), QStringLiteral("ThingsboardError: message: [Unauthorized!], errorCode: null, status: null"));
    EXPECT_EQ(ThingsboardError(QStringLiteral("gone"), ThingsBoardErrorCode::itemNotFound, 404).toString(),
        QStringLiteral("ThingsboardError: message: [gone], errorCode: ThingsBoardErrorCode.itemNotFound, status: 404"));
}

TEST(ThingsboardErrorTest, SecretsInMessagesAreMasked)
{
    // The value after refreshToken= must be gone from both text forms, toString and what, because
    // either may end up in a log.
    const ThingsboardError e
        = ThingsboardError::fromJson(Json::parse(R"({"message": "bad refreshToken=abc.def.ghi"})"));
    EXPECT_FALSE(e.toString().contains(QStringLiteral("abc.def.ghi")));
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("abc.def.ghi")));
}
