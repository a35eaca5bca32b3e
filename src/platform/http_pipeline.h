#pragma once

#include "core/input_limits.h"
#include "platform/http_types.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>

class QNetworkAccessManager;

namespace brenmor_client {

// Every platform request has a time-out and a size cap: the connection must be open
// and the request sent within `connect`, the whole exchange must end within `total`
// (however slowly the reply trickles in), and the reply body must not exceed
// `maxReplyBytes`.
struct HttpTimeouts {
    std::chrono::milliseconds connect {15000};
    std::chrono::milliseconds total = inputlimits::kReplyDeadline;
    std::int64_t maxReplyBytes = inputlimits::kPlatformReplyBytes;
};

// Sends requests to one base address. A reply whose status is outside 200 to 299, no
// reply at all, a reply that is too large, ended with an error or fell short of its
// announced length, or a JSON body nested deeper than inputlimits::kMaxJsonDepth,
// throws HttpFailure. Redirects are not followed, so headers (the
// access token among them) never reach another address.
class HttpPipeline {
public:
    HttpPipeline(QNetworkAccessManager* network, QString baseUrl, HttpTimeouts timeouts, HttpHeaders defaultHeaders);

    QCoro::Task<HttpResponse> send(HttpRequest request) const;

    const QString& baseUrl() const { return m_baseUrl; }
    // The base address followed by the path unchanged and the encoded query.
    QUrl urlFor(const HttpRequest& request) const;
    // "a=1&bare&empty=" with every key and value percent-encoded.
    static QByteArray encodeQuery(const QueryParams& query);

private:
    QNetworkAccessManager* m_network;
    QString m_baseUrl;
    HttpTimeouts m_timeouts;
    HttpHeaders m_defaultHeaders;
};

// Percent-encodes a text as one URL path segment ("/" and "?" included), for ids
// spliced into a path.
QString encodePathSegment(const QString& segment);

} // namespace brenmor_client
