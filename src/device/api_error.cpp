/*
 * Turns device replies and caught exceptions into ApiError values, and holds the yes-or-no reply
 * checks. tryFromBody judges a reply's content, while fromException prefers the text found by
 * transportErrorText and falls back to the exception's own. The replycheck functions read the body
 * as given, without decoding text first.
 */
#include "device/api_error.h"

#include "core/json_read.h"
#include "core/safe_parse.h"
#include "device/device_call_error.h"
#include "platform/thingsboard_error.h"

#include <nlohmann/json.hpp>

namespace {

// The value under `key` as text; nothing when it is absent or null.
std::optional<QString> textAt(const Json& body, const char* key)
{
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        return std::nullopt;
    }
    return jsonread::textForm(*it);
}

bool codeIs200(const Json& body)
{
    auto it = body.find("code");
    // The type test must come first, since get_ref throws when the value is not a string.
    return it != body.end() && it->is_string() && it->get_ref<const std::string&>() == "200";
}

} // namespace

std::optional<ApiError> ApiError::tryFromResponse(const DeviceHttpResponse& response)
{
    return tryFromBody(response.body());
}

std::optional<ApiError> ApiError::tryFromBody(const Json& rawBody)
{
    const Json body = safeParse(rawBody);
    if (!body.is_object()) {
        return ApiError {};
    }
    // An absent or null code becomes empty text, which matches no success value, so msg then
    // decides.
    const QString code = textAt(body, "code").value_or(QString()).trimmed().toLower();
    const QString msg = textAt(body, "msg").value_or(QString()).trimmed().toLower();
    // Either sign is enough: code "500" with msg "Success" still counts as no error.
    if (code == QLatin1String("0") || code == QLatin1String("200") || msg == QLatin1String("success")) {
        return std::nullopt;
    }
    // Blank texts are passed over: {"msg":" ","error":"Busy"} gives "Busy".
    for (const char* key : {"msg", "message", "error"}) {
        if (const auto text = textAt(body, key); text && !text->trimmed().isEmpty()) {
            return ApiError {text->trimmed()};
        }
    }
    return ApiError {};
}

std::optional<QString> transportErrorText(std::exception_ptr error)
{
    try {
        // The pointer must not be null; rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const DeviceTransportError& e) {
        return e.response() ? getRpcError(e.response()->body()) : std::nullopt;
    } catch (const brenmor_client::ThingsboardError& e) {
        if (!e.message) {
            return std::nullopt;
        }
        // The message is wrapped as a reply body so that getRpcError handles both kinds of
        // failure.
        Json body = Json::object();
        body["message"] = e.message->toStdString();
        return getRpcError(body);
    } catch (...) {
        // Any other failure carries none.
    }
    return std::nullopt;
}

ApiError ApiError::fromException(std::exception_ptr error)
{
    if (auto text = transportErrorText(error)) {
        return ApiError {text};
    }
    // Rethrown a second time, now for the failure's own description, as no reply text was found.
    try {
        std::rethrow_exception(error);
    } catch (const brenmor_client::ThingsboardError& e) {
        return ApiError {e.displayText()};
    } catch (const std::exception& e) {
        return ApiError {QString::fromUtf8(e.what())};
    } catch (...) {
        return ApiError {QStringLiteral("unknown error")};
    }
}

QString ApiError::toString() const
{
    return QStringLiteral("ApiError(%1)").arg(message.value_or(QStringLiteral("null")));
}

namespace replycheck {

bool codeOrSuccessAnyCase(const Json& body)
{
    if (!body.is_object()) {
        return false;
    }
    if (codeIs200(body)) {
        return true;
    }
    const auto msg = textAt(body, "msg");
    // Case is ignored but blanks are not trimmed: "SUCCESS" passes, " success" fails, though
    // tryFromBody accepts both.
    return msg && msg->toLower() == QLatin1String("success");
}

bool codeOrExactSuccess(const Json& body)
{
    if (!body.is_object()) {
        return false;
    }
    if (codeIs200(body)) {
        return true;
    }
    auto it = body.find("msg");
    return it != body.end() && it->is_string() && it->get_ref<const std::string&>() == "success";
}

bool codeOnly(const Json& body)
{
    return body.is_object() && codeIs200(body);
}

} // namespace replycheck
