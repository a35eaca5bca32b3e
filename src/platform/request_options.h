#pragma once

#include "platform/http_types.h"
#include "platform/thingsboard_error.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace brenmor_client {

// What a caller tells the request options: whether errors are expected.
struct RequestConfig {
    bool ignoreErrors = false;
};

// Header "Content-Type: application/json" and the four interceptor options, all false.
RequestOptions defaultHttpOptions();
// As defaultHttpOptions, with "ignoreErrors" from the configuration (none: false).
RequestOptions defaultHttpOptionsFromConfig(const std::optional<RequestConfig>& config);

// The JSON body of a reply that may come without one: nullptr when it has no body (an
// empty one). A body that is there and is not JSON (a proxy's HTML page, a malformed or
// out-of-range text) or is JSON null throws JsonReadError at `what`: an unreadable
// reply never reads as an empty one.
const Json* optionalJsonBody(const HttpResponse& response, const char* what);
// The JSON body of a reply that must have one; JsonReadError at `what` otherwise.
const Json& requireJsonBody(const HttpResponse& response, const char* what);
// As requireJsonBody, moving the body out of the reply, so that a large one is not
// copied on its way to its reader.
Json takeJsonBody(HttpResponse& response, const char* what);

// Runs a platform call that expects errors; a ThingsboardError with itemNotFound
// gives nothing, every other failure passes through.
QCoro::Task<std::optional<HttpResponse>> nullIfNotFound(std::function<QCoro::Task<HttpResponse>(RequestConfig)> call);

class ThingsboardClient;

// A GET of `path` with the options a RequestConfig asks for, as nullIfNotFound and
// isSuccessful take their calls.
std::function<QCoro::Task<HttpResponse>(RequestConfig)> getWithConfig(ThingsboardClient* client, QString path);
std::function<QCoro::Task<HttpResponse>(RequestConfig)> postWithConfig(
    ThingsboardClient* client, QString path, QByteArray body);

// Runs a platform call that expects errors: true when its reply status is 200 to 299;
// a reply without a status, and any failure, give false. Never fails.
QCoro::Task<bool> isSuccessful(std::function<QCoro::Task<HttpResponse>(RequestConfig)> call);

} // namespace brenmor_client
