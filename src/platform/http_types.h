#pragma once

#include "core/json.h"
#include "core/optional_json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brenmor_client {

// Query parameters in the caller's order. A value of nullopt is sent as the bare
// key ("accessToken"), an empty text as "keys=".
using QueryParams = std::vector<std::pair<QString, std::optional<QString>>>;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The interceptor's per-request options (the request's "extra" map). A request sent
// without options carries none of them.
struct InterceptorConfig {
    bool ignoreLoading = false;
    bool ignoreErrors = false;
    bool resendRequest = false;
    bool isRetry = false;

    bool operator==(const InterceptorConfig&) const = default;
};

// How the reply body is handed over: parsed as JSON when the reply declares a JSON
// content type (otherwise as text), always as text, or as raw bytes only.
enum class ResponseType { json, plain, bytes };

struct RequestOptions {
    HttpHeaders headers;
    std::optional<InterceptorConfig> extra;
    ResponseType responseType = ResponseType::json;
};

enum class HttpMethod { get, post, put, del };

QByteArray httpMethodName(HttpMethod method);

// One request relative to the platform base address.
struct HttpRequest {
    HttpMethod method = HttpMethod::get;
    QString path; // begins with "/"
    QueryParams query;
    std::optional<QByteArray> body;
    // When not empty, the body instead: these parts one after another, sent as they are
    // without joining them into one buffer (a large attachment is never copied).
    QList<QByteArray> bodyParts;
    RequestOptions options;

    bool isRetry() const { return options.extra && options.extra->isRetry; }
    QByteArray header(const QByteArray& name) const;
    void setHeader(const QByteArray& name, const QByteArray& value);
};

struct HttpResponse {
    enum class BodyKind {
        none, // no body: an empty one
        json, // JSON other than null, in `json`
        null, // the JSON text null
        text, // anything else, in `text` (a body that declared JSON and does not read)
    };

    std::optional<int> statusCode;
    QString statusText;
    HttpHeaders headers;
    BodyKind bodyKind = BodyKind::none;
    OptionalJson json; // the body when bodyKind is json
    QString text; // the body when bodyKind is text
    // Why a body that declared JSON is text instead: the parse's reason ("syntax error
    // ...", "number overflow ..."); empty otherwise.
    QString jsonError;
    // The body as received, for a reply read as bytes; empty once the body is held as
    // JSON or text (the body is held once).
    QByteArray rawBody;

    bool hasBody() const { return bodyKind != BodyKind::none; }
    // The JSON body, or nullptr when the reply has none (no body, null, text). Readers
    // that must tell a missing body from an unreadable one use optionalJsonBody().
    const Json* jsonBody() const { return bodyKind == BodyKind::json ? json.get() : nullptr; }
    QByteArray header(const QByteArray& name) const;
};

// Why a request got no reply.
struct TransportError {
    enum class Kind {
        connectionFailed, // the connection could not be opened (refused, no host, connect time-out)
        timedOut, // the reply did not complete in time
        other,
    };
    Kind kind = Kind::other;
    QString text;
};

// A failed exchange of the HTTP pipeline: a reply whose status is outside 200 to 299,
// or no reply at all (then `transport` says why).
class HttpFailure : public std::exception {
public:
    HttpFailure(HttpRequest request, std::optional<HttpResponse> response, std::optional<TransportError> transport);

    const HttpRequest& request() const { return m_request; }
    const std::optional<HttpResponse>& response() const { return m_response; }
    const std::optional<TransportError>& transport() const { return m_transport; }

    // "POST /api/x: 502 Bad Gateway" or "GET /api/y: Connection refused"; no header,
    // query or body text.
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    HttpRequest m_request;
    std::optional<HttpResponse> m_response;
    std::optional<TransportError> m_transport;
    std::string m_what;
};

} // namespace brenmor_client
