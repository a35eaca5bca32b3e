#pragma once

#include "platform/http_types.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;

namespace brenmor_client {

// Every platform request has a time-out: the connection must be open and the request
// sent within `connect`, and the whole exchange must end within `total`.
struct HttpTimeouts {
    std::chrono::milliseconds connect {15000};
    std::chrono::milliseconds total {30000};
};

// Sends requests to one base address. A reply whose status is outside 200 to 299, or
// no reply at all, throws HttpFailure. Redirects are not followed, so headers (the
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
