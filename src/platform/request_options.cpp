/*
 * Builds the options of platform requests and turns replies into JSON bodies or plain outcomes.
 * The body readers build on each other: takeJsonBody checks through requireJsonBody, which lets
 * optionalJsonBody sort the reply by its body kind. getWithConfig and postWithConfig wrap a
 * request as a function of RequestConfig, so that nullIfNotFound and isSuccessful can run it with
 * errors marked as expected.
 */
#include "platform/request_options.h"

#include "core/json_read.h"
#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

RequestOptions defaultHttpOptions()
{
    return defaultHttpOptionsFromConfig(std::nullopt);
}

RequestOptions defaultHttpOptionsFromConfig(const std::optional<RequestConfig>& config)
{
    RequestOptions options;
    options.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    InterceptorConfig extra;
    extra.ignoreErrors = config && config->ignoreErrors;
    options.extra = extra;
    return options;
}

const Json* optionalJsonBody(const HttpResponse& response, const char* what)
{
    switch (response.bodyKind) {
    case HttpResponse::BodyKind::none:
        return nullptr;
    case HttpResponse::BodyKind::json:
        return response.json.get();
    case HttpResponse::BodyKind::null:
        throw JsonReadError(what, "the reply is null");
    case HttpResponse::BodyKind::text:
        // Leaves the switch so that the code below can tell a body that failed to parse, which has
        // an error text, from one that was something other than JSON.
        break;
    }
    if (!response.jsonError.isEmpty()) {
        throw JsonReadError(what, "the reply is not JSON: " + response.jsonError.toStdString());
    }
    const QByteArray type = response.header("Content-Type").trimmed();
    throw JsonReadError(what,
        "the reply is not JSON (Content-Type: " + (type.isEmpty() ? std::string("none") : type.toStdString()) + ")");
}

const Json& requireJsonBody(const HttpResponse& response, const char* what)
{
    const Json* body = optionalJsonBody(response, what);
    if (!body) {
        throw JsonReadError(what, "the reply has no body");
    }
    return *body;
}

Json takeJsonBody(HttpResponse& response, const char* what)
{
    // Throws before anything is moved, so a refused reply keeps its body. After a successful take
    // the reply is marked as bodiless, and a second take fails with "the reply has no body".
    requireJsonBody(response, what);
    Json body = std::move(*response.json);
    response.json.reset();
    response.bodyKind = HttpResponse::BodyKind::none;
    return body;
}

std::function<QCoro::Task<HttpResponse>(RequestConfig)> getWithConfig(ThingsboardClient* client, QString path)
{
    // The path is copied into the function but the client is held by pointer, so the client must
    // outlive each call made through it.
    return [client, path](RequestConfig config) { return client->get(path, defaultHttpOptionsFromConfig(config)); };
}

std::function<QCoro::Task<HttpResponse>(RequestConfig)> postWithConfig(
    ThingsboardClient* client, QString path, QByteArray body)
{
    return [client, path, body](
               RequestConfig config) { return client->post(path, body, defaultHttpOptionsFromConfig(config)); };
}

QCoro::Task<std::optional<HttpResponse>> nullIfNotFound(std::function<QCoro::Task<HttpResponse>(RequestConfig)> call)
{
    bool notFound = false;
    std::optional<HttpResponse> result;
    try {
        result.emplace(co_await call(RequestConfig {true}));
    } catch (const ThingsboardError& e) {
        if (e.errorCode != ThingsBoardErrorCode::itemNotFound) {
            throw;
        }
        notFound = true;
    }
    if (notFound) {
        co_return std::nullopt;
    }
    co_return result;
}

QCoro::Task<bool> isSuccessful(std::function<QCoro::Task<HttpResponse>(RequestConfig)> call)
{
    std::optional<int> status;
    try {
        const HttpResponse response = co_await call(RequestConfig {true});
        status = response.statusCode;
    } catch (...) {
        co_return false;
    }
    // The presence test comes first because an empty status must not be dereferenced. For example,
    // 204 gives true and 304 gives false.
    co_return status&&* status >= 200 && *status <= 299;
}

} // namespace brenmor_client
