#pragma once

#include "core/json.h"
#include "core/optional_json.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace brenmor_client {

// The platform's numbered error codes, in this order, each with the number the platform
// sends as "errorCode".
enum class ThingsBoardErrorCode {
    general,
    authentication,
    jwtTokenExpired,
    tenantTrialExpired,
    credentialsExpired,
    permissionDenied,
    invalidArguments,
    badRequestParams,
    itemNotFound,
    tooManyRequests,
    tooManyUpdates,
    versionConflict,
    subscriptionViolation,
    entitiesLimitExceeded,
    passwordViolation,
    database,
};

int errorCodeNumber(ThingsBoardErrorCode code);
QString errorCodeName(ThingsBoardErrorCode code); // "jwtTokenExpired"
// The first member with that number; `general` when no member has it.
ThingsBoardErrorCode errorCodeFromNumber(std::int64_t number);
// 400 badRequestParams, 401 authentication, 403 permissionDenied, 404 itemNotFound,
// 429 tooManyRequests, any other status general.
ThingsBoardErrorCode errorCodeFromHttpStatus(int status);

// The one failure type of the platform client.
class ThingsboardError : public std::exception {
public:
    ThingsboardError() = default;
    explicit ThingsboardError(std::optional<QString> message, std::optional<ThingsBoardErrorCode> errorCode = {},
        std::optional<int> status = {}, OptionalJson cause = {});

    std::optional<QString> message;
    std::optional<ThingsBoardErrorCode> errorCode;
    std::optional<int> status;
    // The `code` (else `error`) member of an error body, an operation call's `code`,
    // or the text form of the failure the error was made from.
    OptionalJson cause;
    // Set only by the token stage of the client, for a request that needs a token
    // while the access token is expired.
    bool expiredAtSend = false;

    // Reads a platform error body; never fails on an object (keys are read leniently).
    static ThingsboardError fromJson(const Json& body);

    // "ThingsboardError: message: [m], errorCode: ThingsBoardErrorCode.x, status: s";
    // an absent value prints as "null". Secret values are masked.
    QString toString() const;
    // The message, or the text form when there is none (what a view shows).
    QString displayText() const;

    const char* what() const noexcept override;

private:
    mutable std::string m_what;
};

// Turns any failure into a ThingsboardError: a ThingsboardError comes back as itself,
// a failed HTTP exchange is read from its reply (error body, text body, status) or its
// transport error ("Unable to connect"), anything else becomes a `general` error with
// the failure's text. Raises only a CallCancelled it is given (the caller has closed;
// that is no platform error).
ThingsboardError toThingsboardError(std::exception_ptr failure);

} // namespace brenmor_client
