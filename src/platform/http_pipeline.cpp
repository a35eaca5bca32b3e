#include "platform/http_pipeline.h"

#include "core/async/call_scope.h"
#include "core/async/waits.h"
#include "core/input_limits.h"
#include "core/reply_guard.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstring>
#include <memory>
#include <optional>

namespace brenmor_client {

namespace {

// A request body made of parts read one after another, never joined: the parts are
// shared, not copied. Random access, so that the network layer reads it as it sends
// and sets the length from its size.
class PartsDevice : public QIODevice {
public:
    explicit PartsDevice(QList<QByteArray> parts)
        : m_parts(std::move(parts))
    {
        for (const QByteArray& part : m_parts) {
            m_size += part.size();
        }
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 size() const override { return m_size; }
    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override
    {
        if (pos < 0 || pos > m_size) {
            return false;
        }
        QIODevice::seek(pos);
        m_pos = pos;
        return true;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 done = 0;
        qint64 start = 0;
        for (const QByteArray& part : m_parts) {
            const qint64 end = start + part.size();
            if (m_pos < end && done < maxSize) {
                const qint64 n = std::min(maxSize - done, end - m_pos);
                std::memcpy(data + done, part.constData() + (m_pos - start), size_t(n));
                done += n;
                m_pos += n;
            }
            start = end;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QList<QByteArray> m_parts;
    qint64 m_size = 0;
    qint64 m_pos = 0;
};

// Aborts a reply that is not sent within the connect time-out. Lives as a child of the
// reply; the total time-out and the size cap are the reply guard's.
void watchConnect(QNetworkReply* reply, std::chrono::milliseconds timeout, std::shared_ptr<bool> timedOut)
{
    auto* connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, reply, [reply, timedOut] {
        if (reply->isRunning()) {
            *timedOut = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::finished, connectTimer, &QTimer::stop);
    connectTimer->start(timeout);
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

HttpFailure unreadableJson(const HttpRequest& request, const QString& why)
{
    return HttpFailure(request, std::nullopt,
        TransportError {TransportError::Kind::other, QStringLiteral("The reply from the platform is JSON ") + why});
}

// Why a body is not JSON, without the text of the body the parser quotes (a reply may
// carry secrets): "parse error at line 1, column 1: syntax error while parsing value -
// invalid literal", "number overflow".
QString notJsonReason(const std::string& parserText)
{
    std::string reason = parserText;
    if (reason.rfind("[json.exception.", 0) == 0) {
        if (const auto close = reason.find("] "); close != std::string::npos) {
            reason.erase(0, close + 2);
        }
    }
    for (const char* quoting : {"; last read:", " parsing '"}) {
        if (const auto at = reason.find(quoting); at != std::string::npos) {
            reason.erase(at);
        }
    }
    return QString::fromStdString(reason.substr(0, 200));
}

// The reply of a complete exchange. A body that declares JSON is counted before it is
// parsed, and parsed once: one nested too deeply, holding more values or a longer text
// than a platform reply may hold throws HttpFailure before anything is built (see
// inputlimits::kPlatformReplyValues and kPlatformReplyTextBytes). The body is then
// held once: as JSON, as text, or (for a reply read as bytes) as it came.
HttpResponse readResponse(QNetworkReply* reply, QByteArray body, const HttpRequest& request)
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
    const ResponseType responseType = request.options.responseType;
    if (body.isEmpty() || responseType == ResponseType::bytes) {
        response.rawBody = std::move(body);
        return response;
    }
    const bool declaresJson = response.header("Content-Type").toLower().contains("json");
    if (responseType == ResponseType::json && declaresJson) {
        const char* begin = body.constData();
        const char* end = begin + body.size();
        switch (checkJsonText(begin, end, inputlimits::kMaxJsonDepth, inputlimits::kPlatformReplyValues,
            inputlimits::kPlatformReplyTextBytes)) {
        case JsonTextCheck::tooDeep:
            throw unreadableJson(request, QString::fromStdString(jsonTooDeepText()));
        case JsonTextCheck::tooManyValues:
            throw unreadableJson(
                request, QStringLiteral("holding more than %1 values").arg(inputlimits::kPlatformReplyValues));
        case JsonTextCheck::textTooLong:
            throw unreadableJson(
                request, QString::fromStdString(jsonTextTooLongText(inputlimits::kPlatformReplyTextBytes)));
        case JsonTextCheck::ok:
            break;
        }
        std::optional<Json> parsed;
        try {
            parsed = parseJson(begin, end);
        } catch (const JsonReadError& e) {
            // Not JSON after all: handed over as text; readers that need JSON refuse it.
            response.jsonError = notJsonReason(e.reason());
        }
        if (parsed) {
            body = QByteArray(); // the parsed value holds the body from here on
            if (parsed->is_null()) {
                response.bodyKind = HttpResponse::BodyKind::null;
            } else {
                response.bodyKind = HttpResponse::BodyKind::json;
                response.json = std::move(*parsed);
            }
            return response;
        }
    }
    response.bodyKind = HttpResponse::BodyKind::text;
    response.text = QString::fromUtf8(body);
    return response;
}

// The reply of a finished exchange, or HttpFailure. A plain function: the failure is
// built and thrown outside any coroutine frame.
HttpResponse finishExchange(QPointer<QNetworkReply> reply, ReplyGuard& guard, const HttpRequest& request,
    const HttpTimeouts& timeouts, bool connectTimedOut)
{
    if (!reply) {
        throw HttpFailure(request, std::nullopt,
            TransportError {TransportError::Kind::other, QStringLiteral("The request was cancelled")});
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply.data(), [](QNetworkReply* r) { r->deleteLater(); });
    if (connectTimedOut) {
        throw HttpFailure(request, std::nullopt,
            TransportError {TransportError::Kind::connectionFailed,
                QStringLiteral("Connection timed out after %1 ms").arg(timeouts.connect.count())});
    }
    const ReplyOutcome outcome = guard.outcome();
    switch (outcome.kind) {
    case ReplyOutcome::Kind::complete:
        break;
    case ReplyOutcome::Kind::timedOut:
        throw HttpFailure(request, std::nullopt,
            TransportError {TransportError::Kind::timedOut,
                QStringLiteral("Request timed out after %1 ms").arg(timeouts.total.count())});
    case ReplyOutcome::Kind::noReply:
        throw HttpFailure(request, std::nullopt,
            TransportError {isConnectionFailure(reply->error()) ? TransportError::Kind::connectionFailed
                                                                : TransportError::Kind::other,
                outcome.text});
    case ReplyOutcome::Kind::tooLarge:
    case ReplyOutcome::Kind::cutOff:
        throw HttpFailure(request, std::nullopt, TransportError {TransportError::Kind::other, outcome.text});
    }
    HttpResponse response = readResponse(reply, guard.takeBody(), request);
    if (*response.statusCode < 200 || *response.statusCode > 299) {
        throw HttpFailure(request, std::move(response), std::nullopt);
    }
    return response;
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
    // Nothing is sent for a caller that has closed.
    CallScope::current().throwIfEnded();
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
    if (!sent.bodyParts.isEmpty() && sent.method == HttpMethod::post) {
        auto* device = new PartsDevice(sent.bodyParts);
        sent.bodyParts.clear();
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, device->size());
        reply = m_network->post(networkRequest, device);
        device->setParent(reply);
    } else {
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
    }
    ReplyGuard limits(reply, ReplyLimits {timeouts.maxReplyBytes, timeouts.total, QStringLiteral("the platform")});
    auto connectTimedOut = std::make_shared<bool>(false);
    watchConnect(reply, timeouts.connect, connectTimedOut);
    QPointer<QNetworkReply> guard(reply);
    QCoro::Task<> finished = replyFinished(reply);
    try {
        co_await std::move(finished);
    } catch (const CallCancelled&) {
        if (guard) {
            guard->deleteLater();
        }
        throw;
    }
    co_return finishExchange(guard, limits, request, timeouts, *connectTimedOut);
}

QString encodePathSegment(const QString& segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

} // namespace brenmor_client
