/*
 * Turns each incoming HTTP request into a SimRequest, logs it, and answers it from a matching
 * failure rule or, failing that, from the first matching route. Routes and failure rules are kept
 * in the order they were added, and that order decides which one applies. A reply is written at
 * once, after a delay, or when a handler's deferred callback delivers it; the late ones are
 * dropped if the client has gone by then. All replies end in respond(), which writes the raw HTTP
 * text to the socket.
 */
#include "sim_http_server.h"

#include "sim-common/http_method_name.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace platformsim {

namespace {

QString decodePart(const QByteArray& part)
{
    QByteArray p = part;
    // Plus signs must become spaces before percent-decoding: "a%2Bb+c" gives "a+b c", while the
    // other order would also turn the encoded plus into a space.
    p.replace('+', ' ');
    return QUrl::fromPercentEncoding(p);
}

QList<QueryItem> parseQuery(const QByteArray& raw)
{
    QList<QueryItem> items;
    // Splitting an empty array still yields one empty part, which would show up as a query item
    // with an empty key.
    if (raw.isEmpty()) {
        return items;
    }
    for (const QByteArray& pair : raw.split('&')) {
        // Only the first "=" separates: "a=b=c" has the value "b=c". "a=" has an empty value,
        // which stays distinct from the bare key "a".
        const int eq = pair.indexOf('=');
        if (eq < 0) {
            items.append({decodePart(pair), std::nullopt});
        } else {
            items.append({decodePart(pair.left(eq)), decodePart(pair.mid(eq + 1))});
        }
    }
    return items;
}

// Unlike in a query, "+" stays a plus here. A leading "/" yields an empty first segment, which
// route patterns have as well, so the two line up.
QStringList splitPath(const QByteArray& rawPath)
{
    QStringList segments;
    for (const QByteArray& s : rawPath.split('/')) {
        segments << QUrl::fromPercentEncoding(s);
    }
    return segments;
}

bool pathMatches(const QString& rulePath, const QString& path)
{
    if (rulePath.endsWith(QLatin1Char('*'))) {
        return path.startsWith(rulePath.chopped(1));
    }
    return rulePath == path;
}

} // namespace

QString standardStatusText(int status)
{
    switch (status) {
    case 200:
        return QStringLiteral("OK");
    case 201:
        return QStringLiteral("Created");
    case 204:
        return QStringLiteral("No Content");
    case 400:
        return QStringLiteral("Bad Request");
    case 401:
        return QStringLiteral("Unauthorized");
    case 403:
        return QStringLiteral("Forbidden");
    case 404:
        return QStringLiteral("Not Found");
    case 429:
        return QStringLiteral("Too Many Requests");
    case 500:
        return QStringLiteral("Internal Server Error");
    case 501:
        return QStringLiteral("Not Implemented");
    case 502:
        return QStringLiteral("Bad Gateway");
    case 503:
        return QStringLiteral("Service Unavailable");
    default:
        return QStringLiteral("Status");
    }
}

// The first header of that name wins, whatever its case. An absent header and an empty one both
// give an empty array; hasHeader tells them apart.
QByteArray SimRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool SimRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

bool SimRequest::hasQueryKey(const QString& key) const
{
    for (const QueryItem& item : query) {
        if (item.key == key) {
            return true;
        }
    }
    return false;
}

// A missing key and a bare key both give nullopt, so use hasQueryKey to tell them apart. For a
// repeated key the first value is returned.
std::optional<QString> SimRequest::queryValue(const QString& key) const
{
    for (const QueryItem& item : query) {
        if (item.key == key) {
            return item.value;
        }
    }
    return std::nullopt;
}

QStringList SimRequest::queryKeys() const
{
    QStringList keys;
    for (const QueryItem& item : query) {
        keys << item.key;
    }
    return keys;
}

Json SimRequest::json() const
{
    return parseJson(body);
}

SimResponse SimResponse::json(const Json& body, int status)
{
    SimResponse r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = dumpJsonBytes(body);
    return r;
}

SimResponse SimResponse::empty(int status)
{
    SimResponse r;
    r.status = status;
    return r;
}

SimResponse SimResponse::platformError(int status, const QString& message, int errorCode)
{
    Json body = Json::object();
    body["status"] = status;
    body["message"] = message.toStdString();
    body["errorCode"] = errorCode;
    body["timestamp"] = QDateTime::currentMSecsSinceEpoch();
    return json(body, status);
}

// The status text is always set here, so even an empty one keeps respond() from filling in the
// standard text.
SimResponse SimResponse::raw(int status, QByteArray statusText, QByteArray body)
{
    SimResponse r;
    r.status = status;
    r.statusText = std::move(statusText);
    r.body = std::move(body);
    return r;
}

SimResponse SimResponse::later(Deferred deferred)
{
    SimResponse r;
    r.deferred = std::move(deferred);
    return r;
}

SimHttpServer::SimHttpServer(QObject* parent)
    : QAbstractHttpServer(parent)
{
}

bool SimHttpServer::listenLoopback(quint16 port)
{
    // listen() returns the port actually bound, or 0 on failure. For a requested port 0 this is
    // the only record of the chosen port, so baseUrl() is usable only after a successful call.
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

QString SimHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void SimHttpServer::route(const QString& method, const QString& pattern, SimHandler handler)
{
    m_routes.push_back({method, pattern.split(QLatin1Char('/')), std::move(handler)});
}

void SimHttpServer::addFailure(FailureRule rule)
{
    m_failures.push_back(std::move(rule));
}

void SimHttpServer::clearFailures()
{
    m_failures.clear();
}

// Returns copies, so the result stays valid when the log grows or is cleared. An empty method
// matches any, and the path may be a prefix ending in "*".
std::vector<SimRequest> SimHttpServer::requestsTo(const QString& method, const QString& path) const
{
    std::vector<SimRequest> out;
    for (const SimRequest& r : m_log) {
        if ((method.isEmpty() || r.method == method) && pathMatches(path, r.path)) {
            out.push_back(r);
        }
    }
    return out;
}

std::optional<FailureRule> SimHttpServer::takeFailure(const SimRequest& request)
{
    for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
        if ((!it->method.isEmpty() && it->method != request.method) || !pathMatches(it->path, request.path)) {
            continue;
        }
        // The rule is copied before its count changes because erasing it would invalidate the
        // iterator. With times 2 the first match leaves 1 and the second erases the rule; -1 is
        // never counted down. Only the first matching rule is used per request.
        FailureRule rule = *it;
        if (it->times > 0 && --it->times == 0) {
            m_failures.erase(it);
        }
        return rule;
    }
    return std::nullopt;
}

SimResponse SimHttpServer::dispatch(SimRequest& request)
{
    const QStringList segments = request.path.split(QLatin1Char('/'));
    for (const Route& route : m_routes) {
        if (route.method != request.method || route.segments.size() != segments.size()) {
            continue;
        }
        // Fresh for each route, so values captured by a route that fails on a later segment do not
        // leak into the next one. Literal segments compare case-sensitively.
        QMap<QString, QString> params;
        bool matches = true;
        for (qsizetype i = 0; i < segments.size() && matches; ++i) {
            const QString& pattern = route.segments[i];
            if (pattern.startsWith(QLatin1Char('{')) && pattern.endsWith(QLatin1Char('}'))) {
                params.insert(pattern.mid(1, pattern.size() - 2), segments[i]);
            } else {
                matches = pattern == segments[i];
            }
        }
        if (!matches) {
            continue;
        }
        request.params = params;
        // A standard exception from a handler becomes a 400 reply carrying its message, so a
        // handler can reject bad input by throwing.
        try {
            return route.handler(request);
        } catch (const std::exception& e) {
            return SimResponse::platformError(400, QString::fromUtf8(e.what()), 31);
        }
    }
    return SimResponse::platformError(
        501, QStringLiteral("No simulated endpoint for ") + request.method + QLatin1Char(' ') + request.path, 2);
}

bool SimHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    SimRequest r;
    r.method = httpMethodName(request.method());
    r.rawPath = request.url().path(QUrl::FullyEncoded).toUtf8();
    r.path = splitPath(r.rawPath).join(QLatin1Char('/'));
    r.rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
    r.query = parseQuery(r.rawQuery);
    r.headers = request.headers();
    r.body = request.body();
    // Logged before any failure or route is applied, so refused and unrouted requests are recorded
    // too. The logged copy has empty params, since dispatch() fills them in only later.
    m_log.push_back(r);
    emit requestLogged(r.method, r.path);

    const std::optional<FailureRule> failure = takeFailure(r);
    // A WebSocket upgrade is answered by the server's WebSocket handshake, unless a
    // failure rule refuses it.
    if (m_webSocketPaths.contains(r.path) && r.header("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0
        && !(failure && failure->response)) {
        return true;
    }
    // A rule with a response bypasses dispatch(), so the endpoint's handler does not run and has
    // no side effects. A rule with only a delay lets it run.
    SimResponse response = failure && failure->response ? *failure->response : dispatch(r);
    if (failure) {
        // The larger delay wins here, and the general request delay is added further down: a reply
        // of 200 ms, a rule of 500 ms and a request delay of 100 ms give 600 ms.
        response.delayMs = std::max(response.delayMs, failure->delayMs);
    }
    if (response.deferred) {
        // The socket may be deleted while the reply is pending; QPointer then turns null and the
        // reply is dropped.
        QPointer<QTcpSocket> target(socket);
        response.deferred([this, target](const SimResponse& later) {
            if (target && target->state() == QAbstractSocket::ConnectedState) {
                respond(target, later);
            }
        });
        return true;
    }
    response.delayMs += m_requestDelayMs;
    if (response.delayMs > 0) {
        QPointer<QTcpSocket> target(socket);
        m_maxInFlight = std::max(m_maxInFlight, ++m_inFlight);
        QTimer::singleShot(response.delayMs, this, [this, target, response] {
            // Counted down even when the client has left, otherwise the in-flight number would
            // never return to zero.
            --m_inFlight;
            if (target && target->state() == QAbstractSocket::ConnectedState) {
                respond(target, response);
            }
        });
    } else {
        respond(socket, response);
    }
    return true;
}

void SimHttpServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    respond(socket, SimResponse::platformError(404, QStringLiteral("Not found"), 32));
}

void SimHttpServer::respond(QTcpSocket* socket, const SimResponse& response)
{
    const QByteArray statusText = response.statusText.value_or(standardStatusText(response.status).toLatin1());
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status);
    // The space after the status code is written even without a text, as the HTTP status line
    // requires it.
    out += statusText.isEmpty() ? QByteArray(" ") : ' ' + statusText;
    out += "\r\n";
    for (const auto& [name, value] : response.headers) {
        out += name + ": " + value + "\r\n";
    }
    // Computed from the body in bytes and sent even when it is 0, so the client knows where the
    // reply ends on a connection that stays open. Handlers need not set it.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    out += response.body;
    socket->write(out);
}

} // namespace platformsim
