/*
 * Turns failures of platform calls into ThingsboardError values and maps the platform's error
 * codes to numbers, names and HTTP statuses. toThingsboardError is the entry point: it rethrows
 * the captured exception to learn its type, and a failed HTTP exchange goes on to fromHttpFailure,
 * which tries the reply body or the transport error first and the bare status last. JSON objects,
 * whether received as JSON or found inside a text body, end in ThingsboardError::fromJson. Helpers
 * return nullopt when they find nothing usable, and the caller then moves on to its next source.
 * Gaps in the status and code are filled only after the body has been read, so values from the
 * body win.
 */
#include "platform/thingsboard_error.h"

#include "core/async/call_scope.h"
#include "core/input_limits.h"
#include "core/json_read.h"
#include "core/secret_mask.h"
#include "platform/http_types.h"
#include "platform/value_helpers.h"

#include <nlohmann/json.hpp>

#include <array>

namespace brenmor_client {

namespace {

struct CodeRow {
    ThingsBoardErrorCode code;
    int number;
    const char* name;
};

// The rows are indexed by the enum's integer value, so they must stay in the declaration order of
// ThingsBoardErrorCode. A new enumerator needs its row at the same position and a larger array
// size; a swapped row would give the wrong number and name.
constexpr std::array<CodeRow, 16> kCodes = {{
    {ThingsBoardErrorCode::general, 2, "general"},
    {ThingsBoardErrorCode::authentication, 10, "authentication"},
    {ThingsBoardErrorCode::jwtTokenExpired, 11, "jwtTokenExpired"},
    {ThingsBoardErrorCode::tenantTrialExpired, 12, "tenantTrialExpired"},
    {ThingsBoardErrorCode::credentialsExpired, 15, "credentialsExpired"},
    {ThingsBoardErrorCode::permissionDenied, 20, "permissionDenied"},
    {ThingsBoardErrorCode::invalidArguments, 30, "invalidArguments"},
    {ThingsBoardErrorCode::badRequestParams, 31, "badRequestParams"},
    {ThingsBoardErrorCode::itemNotFound, 32, "itemNotFound"},
    {ThingsBoardErrorCode::tooManyRequests, 33, "tooManyRequests"},
    {ThingsBoardErrorCode::tooManyUpdates, 34, "tooManyUpdates"},
    {ThingsBoardErrorCode::versionConflict, 35, "versionConflict"},
    {ThingsBoardErrorCode::subscriptionViolation, 40, "subscriptionViolation"},
    {ThingsBoardErrorCode::entitiesLimitExceeded, 41, "entitiesLimitExceeded"},
    {ThingsBoardErrorCode::passwordViolation, 45, "passwordViolation"},
    {ThingsBoardErrorCode::database, 46, "database"},
}};

// The integer of an error body value: an integer is itself, another number is
// truncated, anything else is its text form parsed as a decimal integer.
std::optional<std::int64_t> integerOf(const Json& value)
{
    // A number skips the text route, so 401.7 becomes 401, while the text "401" is parsed below
    // and "abc" gives nullopt.
    if (value.is_number()) {
        return jsonread::lenientInt64(value, RealToInt::Truncate);
    }
    if (value.is_null()) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong parsed = jsonread::textForm(value).toLongLong(&ok, 10);
    return ok ? std::optional<std::int64_t>(parsed) : std::nullopt;
}

// The trimmed text form of a member that is present and not null; nullopt otherwise.
std::optional<QString> trimmedText(const Json& body, const char* key)
{
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        return std::nullopt;
    }
    return jsonread::textForm(*it).trimmed();
}

// Converts the exception of fromJson into "nothing", so that fromHttpFailure can still build an
// error from the HTTP status.
std::optional<ThingsboardError> fromJsonOrNothing(const Json& body)
{
    if (!body.is_object()) {
        return std::nullopt;
    }
    try {
        return ThingsboardError::fromJson(body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The text-body rule: a trimmed text holding a JSON object is an error body; any
// other non-empty text is the message.
std::optional<ThingsboardError> fromTextBody(const QString& text, const QString& failureText)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // Text that does not parse leaves this value null, so it fails the object test below and is
    // used as the message. The same happens to valid JSON that is no object, such as an array.
    Json parsed;
    try {
        parsed = parseJsonWithin(trimmed.toStdString(), inputlimits::kPlatformReplyValues);
    } catch (const JsonReadError&) {
    }
    if (parsed.is_object()) {
        return fromJsonOrNothing(parsed);
    }
    // Code and status stay unset here: fromHttpFailure adds the status of the reply, and
    // toThingsboardError derives the code from it.
    return ThingsboardError(maskSecretsInText(trimmed), std::nullopt, std::nullopt, Json(failureText.toStdString()));
}

std::optional<ThingsboardError> fromHttpFailure(const HttpFailure& f, const QString& text)
{
    const Json cause(text.toStdString());
    std::optional<ThingsboardError> result;
    const auto& response = f.response();
    // The transport error counts only when the reply is absent or has no body; a body, where there
    // is one, says more about the failure.
    if (!response || !response->hasBody()) {
        if (const auto& transport = f.transport()) {
            if (transport->kind == TransportError::Kind::connectionFailed) {
                result = ThingsboardError(
                    QStringLiteral("Unable to connect"), ThingsBoardErrorCode::general, std::nullopt, cause);
            } else {
                result = ThingsboardError(
                    maskSecretsInText(transport->text), ThingsBoardErrorCode::general, std::nullopt, cause);
            }
        }
    } else if (const Json* body = response->jsonBody()) {
        // A JSON body that is not an object yields nothing, and so does a blank text body below;
        // both then end at the status line.
        result = fromJsonOrNothing(*body);
    } else if (response->bodyKind == HttpResponse::BodyKind::text) {
        result = fromTextBody(response->text, text);
    }
    // A status named in the error body is kept; the status of the reply only fills a gap.
    if (result && !result->status && response && response->statusCode) {
        result->status = response->statusCode;
    }
    // Last source, when neither body nor transport gave an error: a 503 without status text
    // becomes "503: Unknown" with code general.
    if (!result && response && response->statusCode) {
        const int status = *response->statusCode;
        const QString statusText = response->statusText.isEmpty() ? QStringLiteral("Unknown") : response->statusText;
        result = ThingsboardError(QString::number(status) + QStringLiteral(": ") + statusText,
            errorCodeFromHttpStatus(status), status, cause);
    }
    return result;
}

} // namespace

// Reads the table without a range check, so the argument must be a declared enumerator, not an
// integer cast to the type.
int errorCodeNumber(ThingsBoardErrorCode code)
{
    return kCodes[static_cast<std::size_t>(code)].number;
}

QString errorCodeName(ThingsBoardErrorCode code)
{
    return QString::fromLatin1(kCodes[static_cast<std::size_t>(code)].name);
}

ThingsBoardErrorCode errorCodeFromNumber(std::int64_t number)
{
    for (const CodeRow& row : kCodes) {
        if (row.number == number) {
            return row.code;
        }
    }
    return ThingsBoardErrorCode::general;
}

// A bare 401 maps to authentication, not to jwtTokenExpired; an error body yields the latter
// through its errorCode 11.
ThingsBoardErrorCode errorCodeFromHttpStatus(int status)
{
    switch (status) {
    case 400:
        return ThingsBoardErrorCode::badRequestParams;
    case 401:
        return ThingsBoardErrorCode::authentication;
    case 403:
        return ThingsBoardErrorCode::permissionDenied;
    case 404:
        return ThingsBoardErrorCode::itemNotFound;
    case 429:
        return ThingsBoardErrorCode::tooManyRequests;
    default:
        return ThingsBoardErrorCode::general;
    }
}

ThingsboardError::ThingsboardError(std::optional<QString> message, std::optional<ThingsBoardErrorCode> errorCode,
    std::optional<int> status, OptionalJson cause)
    : message(std::move(message))
    , errorCode(errorCode)
    , status(status)
    , cause(std::move(cause))
{
}

ThingsboardError ThingsboardError::fromJson(const Json& body)
{
    if (!body.is_object()) {
        throw JsonReadError("ThingsboardError", std::string("expected object, got ") + jsonread::typeName(body));
    }
    ThingsboardError e;
    std::optional<QString> message;
    // The first text that is not blank wins, so an empty "message" still lets "msg" through.
    for (const char* key : {"message", "msg"}) {
        auto text = trimmedText(body, key);
        if (text && !text->isEmpty()) {
            message = text;
            break;
        }
    }
    // Without a message the text is built from "error" and "path": error "Not Found" with path
    // "/api/x" gives "Path '/api/x': Not Found", and an empty object gives "Unknown error".
    if (!message) {
        QString error = trimmedText(body, "error").value_or(QString());
        if (error.isEmpty()) {
            error = QStringLiteral("Unknown error");
        }
        const QString path = trimmedText(body, "path").value_or(QString());
        message = path.isEmpty() ? error : QStringLiteral("Path '") + path + QStringLiteral("': ") + error;
    }
    e.message = maskSecretsInText(*message);
    if (auto it = body.find("status"); it != body.end()) {
        if (auto status = integerOf(*it)) {
            e.status = jsonread::lenientNarrow<int>(status);
        }
    }
    // A missing or null errorCode stays unset, which lets toThingsboardError derive it from the
    // status. One that is present but unreadable or unknown becomes general, and the status no
    // longer changes it.
    if (auto it = body.find("errorCode"); it != body.end() && !it->is_null()) {
        auto number = integerOf(*it);
        e.errorCode = number ? errorCodeFromNumber(*number) : ThingsBoardErrorCode::general;
    }
    if (auto it = body.find("code"); it != body.end() && !it->is_null()) {
        e.cause = *it;
    } else if (auto err = body.find("error"); err != body.end()) {
        e.cause = *err;
    }
    return e;
}

QString ThingsboardError::toString() const
{
    const QString code
        = errorCode ? QStringLiteral("ThingsBoardErrorCode.") + errorCodeName(*errorCode) : QStringLiteral("null");
    const QString statusText = status ? QString::number(*status) : QStringLiteral("null");
    return maskSecretsInText(QStringLiteral("ThingsboardError: message: [") + message.value_or(QStringLiteral("null"))
        + QStringLiteral("], errorCode: ") + code + QStringLiteral(", status: ") + statusText);
}

// Masks again because the constructor stores its message as given and the field is public.
QString ThingsboardError::displayText() const
{
    return message ? maskSecretsInText(*message) : toString();
}

// The text is rebuilt on each call and kept in m_what, so the returned pointer holds only until
// the next call or the end of the object. Building it can throw, for example when memory runs out,
// and an exception leaving a noexcept function would terminate the program; hence the fixed text.
const char* ThingsboardError::what() const noexcept
{
    try {
        m_what = toString().toStdString();
    } catch (...) {
        return "ThingsboardError";
    }
    return m_what.c_str();
}

ThingsboardError toThingsboardError(std::exception_ptr failure)
{
    if (!failure) {
        return ThingsboardError(QStringLiteral("Unknown failure"), ThingsBoardErrorCode::general);
    }
    std::optional<ThingsboardError> result;
    // Taken before the rethrow because it serves twice: as the cause of HTTP failures and as the
    // message when nothing better is found.
    const QString text = failureText(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const ThingsboardError& e) {
        result = e;
    } catch (const HttpFailure& f) {
        result = fromHttpFailure(f, text);
    } catch (const CallCancelled&) {
        // The caller has closed: no platform error to report, the cancellation goes on.
        throw;
    } catch (...) {
    }
    // Runs after every source, also for a ThingsboardError passed in: a plain text reply with
    // status 404 gets itemNotFound here.
    if (result && !result->errorCode && result->status) {
        result->errorCode = errorCodeFromHttpStatus(*result->status);
    }
    // Reached by exceptions of other types, and by an HTTP failure that offered no usable body,
    // transport error or status.
    if (!result) {
        result = ThingsboardError(text, ThingsBoardErrorCode::general, std::nullopt, Json(text.toStdString()));
    }
    return *result;
}

} // namespace brenmor_client
