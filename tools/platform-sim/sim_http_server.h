#pragma once

// A small HTTP server for simulated peers: routes by method and path pattern, a log
// of every request, and switches that make chosen requests fail or answer late.
// It listens on 127.0.0.1 only.

#include "core/json.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

class QTcpSocket;

namespace platformsim {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct QueryItem {
    QString key;
    std::optional<QString> value; // nullopt for a bare key ("accessToken")

    bool operator==(const QueryItem&) const = default;
};

// One request as it arrived.
struct SimRequest {
    QString method; // "GET", "POST", ...
    QString path; // percent-decoded per segment
    QByteArray rawPath; // as sent
    QByteArray rawQuery; // as sent, without "?"
    QList<QueryItem> query; // decoded, in the order sent
    Headers headers;
    QByteArray body;
    QMap<QString, QString> params; // the "{name}" segments of the matched route

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    bool hasQueryKey(const QString& key) const;
    std::optional<QString> queryValue(const QString& key) const;
    QStringList queryKeys() const;
    // The body parsed as JSON; JsonReadError when it is not JSON.
    Json json() const;
};

struct SimResponse {
    // A reply that is known only later (the platform waits for a device): called with
    // the function that sends the reply once it is there. The other fields are unused.
    using Deferred = std::function<void(std::function<void(const SimResponse&)> reply)>;

    int status = 200;
    std::optional<QByteArray> statusText; // nullopt: the standard text; "" sends none
    Headers headers;
    QByteArray body;
    int delayMs = 0; // answer after this many milliseconds
    Deferred deferred;

    static SimResponse json(const Json& body, int status = 200);
    static SimResponse empty(int status = 200);
    // The platform's error body {"status", "message", "errorCode", "timestamp"}.
    static SimResponse platformError(int status, const QString& message, int errorCode);
    // A status line with the given text and the given body, no content type.
    static SimResponse raw(int status, QByteArray statusText, QByteArray body = {});
    static SimResponse later(Deferred deferred);
};

using SimHandler = std::function<SimResponse(SimRequest& request)>;

// Makes matching requests answer differently: `response` replaces the endpoint's
// reply, `delayMs` delays whatever is answered. `times` counts matching requests
// (-1: all of them).
struct FailureRule {
    QString method; // empty: any method
    QString path; // exact path, or a prefix ending in "*"
    int times = 1;
    std::optional<SimResponse> response;
    int delayMs = 0;
};

class SimHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit SimHttpServer(QObject* parent = nullptr);

    // Listens on 127.0.0.1 (port 0: any free port). False when the port is taken.
    bool listenLoopback(quint16 port = 0);
    quint16 port() const { return m_port; }
    QString baseUrl() const;

    // A route: `pattern` is a path whose "{name}" segments match any one segment
    // ("/api/asset/{id}"). The first route added that matches wins.
    void route(const QString& method, const QString& pattern, SimHandler handler);

    // A WebSocket upgrade of this path is handed to newWebSocketConnection (connect a
    // slot and take it with nextPendingWebSocketConnection()); the request is logged.
    void acceptWebSockets(const QString& path) { m_webSocketPaths << path; }

    void addFailure(FailureRule rule);
    void clearFailures();

    // Every reply (except a WebSocket upgrade and a reply that waits for a device) is
    // sent this many milliseconds later, on top of any delay of its own.
    void setRequestDelay(int ms) { m_requestDelayMs = std::max(0, ms); }
    int requestDelay() const { return m_requestDelayMs; }
    // The most delayed replies that were pending at one time since the last reset.
    int inFlight() const { return m_inFlight; }
    int maxInFlight() const { return m_maxInFlight; }
    void resetMaxInFlight() { m_maxInFlight = m_inFlight; }

    // The request log, oldest first.
    const std::vector<SimRequest>& requests() const { return m_log; }
    std::vector<SimRequest> requestsTo(const QString& method, const QString& path) const;
    void clearRequests() { m_log.clear(); }

signals:
    void requestLogged(const QString& method, const QString& path);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Route {
        QString method;
        QStringList segments;
        SimHandler handler;
    };

    SimResponse dispatch(SimRequest& request);
    std::optional<FailureRule> takeFailure(const SimRequest& request);
    void respond(QTcpSocket* socket, const SimResponse& response);

    std::vector<Route> m_routes;
    std::vector<FailureRule> m_failures;
    std::vector<SimRequest> m_log;
    QStringList m_webSocketPaths;
    quint16 m_port = 0;
    int m_requestDelayMs = 0;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
};

QString standardStatusText(int status);

} // namespace platformsim
