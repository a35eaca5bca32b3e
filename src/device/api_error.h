#pragma once

#include "core/json.h"
#include "device/device_http_response.h"

#include <QString>

#include <exception>
#include <optional>

// The error value of a failed device call that a wrapper returns instead of raising
// (measurement start and stop, cruise-path assignment). A caller shows the message,
// or its own failure text when there is none.
struct ApiError {
    std::optional<QString> message;

    bool operator==(const ApiError&) const = default;

    // No error when `code` (as text, trimmed, lower-cased) is "0" or "200" or `msg`
    // (likewise) is "success"; otherwise an error with the first non-blank of `msg`,
    // `message`, `error`. A text body that starts with "{" or "[" is decoded first; a
    // body that is no object gives an error without message.
    static std::optional<ApiError> tryFromResponse(const DeviceHttpResponse& response);
    static std::optional<ApiError> tryFromBody(const Json& body);

    // For a failed call: the device's or platform's error text from the reply that came
    // with a transport error, else the failure's own text.
    static ApiError fromException(std::exception_ptr error);

    QString toString() const; // "ApiError(message)"
};

// The device's or platform's error text that a failed call carries: from the reply
// body of a device transport error, or from the message of a platform error (the
// platform's "Failed to process rpc command: \"...\"" wrapper removed). Nothing when
// the failure carries none.
std::optional<QString> transportErrorText(std::exception_ptr error);

// The reply checks of the wrappers that answer a boolean. Values are compared as they
// arrive: the number 200 is not the text "200". A body that is no object fails.
namespace replycheck {

// `code` is the text "200", or `msg` as text, lower-cased, is "success" (absent fails).
bool codeOrSuccessAnyCase(const Json& body);
// `code` is the text "200", or `msg` is exactly the text "success".
bool codeOrExactSuccess(const Json& body);
// `code` is the text "200".
bool codeOnly(const Json& body);

} // namespace replycheck
