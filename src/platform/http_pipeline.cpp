#include "platform/http_pipeline.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <memory>

namespace brenmor_client {

namespace {

enum class Abort { none, connect, total };

// Aborts a reply that is not sent within the connect time-out or not finished within
// the total time-out. Lives as a child of the reply.
void watchTimeouts(QNetworkReply* reply, const HttpTimeouts& timeouts, std::shared_ptr<Abort> reason)
{
    auto* connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    auto* totalTimer = new QTimer(reply);
    totalTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, reply, [reply, reason] {
        *reason = Abort::connect;
        reply->abort();
    });
    QObject::connect(totalTimer, &QTimer::timeout, reply, [reply, reason] {
        *reason = Abort::total;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::finished, reply, [connectTimer, totalTimer] {
        connectTimer->stop();
        totalTimer->stop();
    });
    connectTimer->start(timeouts.connect);
    totalTimer->start(timeouts.total);
}

bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return true;
    default:
        return false;
    }
}

HttpResponse readResponse(QNetworkReply* reply, ResponseType responseType)
{
    HttpResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        response.statusCode = status.toInt();
    }
    response.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
    for (const auto& pair : reply->rawHeaderPairs()) {
        response.headers.append(pair);
    }
    response.rawBody = reply->readAll();
    if (response.rawBody.isEmpty() || responseType == ResponseType::bytes) {
        return response;
    }
    const bool declaresJson = response.header("Content-Type").toLower().contains("json");
    if (responseType == ResponseType::json && declaresJson) {
        try {
            Json parsed = Json::parse(response.rawBody.toStdString());
            if (!parsed.is_null()) {
                response.bodyKind = HttpResponse::BodyKind::json;
                response.json = std::move(parsed);
            }
            return response;
        } catch (const Json::exception&) {
            // Handed over as text; readers that need JSON then refuse it.
        }
    }
    response.bodyKind = HttpResponse::BodyKind::text;
    response.text = QString::fromUtf8(response.rawBody);
    return response;
}

// The reply of a finished exchange, or HttpFailure. A plain function: the failure is
// built and thrown outside any coroutine frame.
HttpResponse finishExchange(
    QPointer<QNetworkReply> reply, const HttpRequest& request, const HttpTimeouts& timeouts, Abort abortReason)
{
    if (!reply) {
        throw HttpFailure(request, std::nullopt,
            TransportError {TransportError::Kind::other, QStringLiteral("The request was cancelled")});
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply.data(), [](QNetworkReply* r) { r->deleteLater(); });
    const QNetworkReply::NetworkError error = reply->error();
    HttpResponse response = readResponse(reply, request.options.responseType);
    if (response.statusCode) {
        if (*response.statusCode < 200 || *response.statusCode > 299) {
            throw HttpFailure(request, std::move(response), std::nullopt);
        }
        return response;
    }
    TransportError transport;
    switch (abortReason) {
    case Abort::connect:
        transport = {TransportError::Kind::connectionFailed,
            QStringLiteral("Connection timed out after %1 ms").arg(timeouts.connect.count())};
        break;
    case Abort::total:
        transport = {TransportError::Kind::timedOut,
            QStringLiteral("Request timed out after %1 ms").arg(timeouts.total.count())};
        break;
    case Abort::none:
        transport = {isConnectionFailure(error) ? TransportError::Kind::connectionFailed : TransportError::Kind::other,
            reply->errorString()};
        break;
    }
    throw HttpFailure(request, std::nullopt, std::move(transport));
}

} // namespace

HttpPipeline::HttpPipeline(
    QNetworkAccessManager* network, QString baseUrl, HttpTimeouts timeouts, HttpHeaders defaultHeaders)
    : m_network(network)
    , m_baseUrl(std::move(baseUrl))
    , m_timeouts(timeouts)
    , m_defaultHeaders(std::move(defaultHeaders))
{
    while (m_baseUrl.endsWith(QLatin1Char('/'))) {
        m_baseUrl.chop(1);
    }
}

QByteArray HttpPipeline::encodeQuery(const QueryParams& query)
{
    QByteArray out;
    for (const auto& [key, value] : query) {
        if (!out.isEmpty()) {
            out += '&';
        }
        out += QUrl::toPercentEncoding(key);
        if (value) {
            out += '=';
            out += QUrl::toPercentEncoding(*value);
        }
    }
    return out;
}

QUrl HttpPipeline::urlFor(const HttpRequest& request) const
{
    QByteArray text = m_baseUrl.toUtf8() + request.path.toUtf8();
    if (!request.query.empty()) {
        text += '?' + encodeQuery(request.query);
    }
    return QUrl::fromEncoded(text);
}

QCoro::Task<HttpResponse> HttpPipeline::send(HttpRequest request) const
{
    // Only locals are used after the reply: the pipeline may be gone by then.
    const HttpTimeouts timeouts = m_timeouts;
    QNetworkRequest networkRequest(urlFor(request));
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    HttpRequest sent = request;
    for (const auto& [name, value] : m_defaultHeaders) {
        if (sent.header(name).isNull()) {
            sent.options.headers.prepend({name, value});
        }
    }
    for (const auto& [name, value] : sent.options.headers) {
        networkRequest.setRawHeader(name, value);
    }

    const QByteArray body = sent.body.value_or(QByteArray());
    QNetworkReply* reply = nullptr;
    switch (sent.method) {
    case HttpMethod::get:
        reply = m_network->get(networkRequest);
        break;
    case HttpMethod::post:
        reply = m_network->post(networkRequest, body);
        break;
    case HttpMethod::put:
        reply = m_network->put(networkRequest, body);
        break;
    case HttpMethod::del:
        reply = sent.body ? m_network->sendCustomRequest(networkRequest, "DELETE", body)
                          : m_network->deleteResource(networkRequest);
        break;
    }
    auto abortReason = std::make_shared<Abort>(Abort::none);
    watchTimeouts(reply, timeouts, abortReason);
    QPointer<QNetworkReply> guard(reply);
    co_await qCoro(reply).waitForFinished();
    co_return finishExchange(guard, request, timeouts, *abortReason);
}

QString encodePathSegment(const QString& segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

} // namespace brenmor_client
