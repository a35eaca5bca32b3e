// The telemetry WebSocket "/api/ws" of the simulated platform: the auth command, time-
// series and attribute subscriptions, pushed updates, error updates and closing.
#include "platform_sim.h"

#include <cmath>

#include <QPointer>
#include <QWebSocket>

#include <nlohmann/json.hpp>

namespace platformsim {

using namespace detail;

// One accepted socket and its state. Connections are looked up as m_ws[index - 1], so an entry
// must stay in its place after closing; `closed` marks it instead.
struct PlatformSim::WsConnection {
    int index = 0;
    std::unique_ptr<QWebSocket> socket;
    bool authenticated = false;
    bool closed = false;
    // Empty until the socket has disconnected.
    std::optional<int> closeCode;
    // Keyed by cmdId. Each connection has its own map, so two connections may use the same id.
    std::map<int, SimWsSubscription> subscriptions;
};

namespace {

// One [ts, value] pair; updates carry a list of these per key.
Json pointPair(std::int64_t ts, const Json& value)
{
    return Json::array({ts, value});
}

} // namespace

// Takes all the waiting connections, as several may be pending for one call.
void PlatformSim::acceptWebSocket()
{
    while (m_http->hasPendingWebSocketConnections()) {
        auto connection = std::make_shared<WsConnection>();
        connection->socket = m_http->nextPendingWebSocketConnection();
        // Numbered from 1, and read before the push_back below, so it equals the position the
        // entry will have plus one.
        connection->index = static_cast<int>(m_ws.size()) + 1;
        QWebSocket* socket = connection->socket.get();
        const int index = connection->index;
        // The handlers capture the index, not the shared pointer, which would make the connection
        // and its own socket keep each other alive.
        connect(socket, &QWebSocket::textMessageReceived, this,
            [this, index](const QString& text) { onWsText(index, text); });
        connect(socket, &QWebSocket::pong, this, [this] { ++m_wsPongs; });
        // The entry stays in m_ws, so wsCloseCode() can still answer after the disconnect.
        connect(socket, &QWebSocket::disconnected, this, [this, index] {
            WsConnection& c = *m_ws[static_cast<std::size_t>(index - 1)];
            c.closed = true;
            c.closeCode = static_cast<int>(c.socket->closeCode());
        });
        m_ws.push_back(std::move(connection));
    }
}

int PlatformSim::wsConnectionCount() const
{
    int open = 0;
    for (const auto& c : m_ws) {
        open += c->closed ? 0 : 1;
    }
    return open;
}

// Numbers count from 1. An unknown number and a connection that is still open both give nullopt.
std::optional<int> PlatformSim::wsCloseCode(int connection) const
{
    if (connection < 1 || connection > static_cast<int>(m_ws.size())) {
        return std::nullopt;
    }
    return m_ws[static_cast<std::size_t>(connection - 1)]->closeCode;
}

int PlatformSim::wsConnectionsAccepted() const
{
    // Includes closed connections, unlike wsConnectionCount().
    return static_cast<int>(m_ws.size());
}

std::vector<SimWsSubscription> PlatformSim::wsSubscriptions() const
{
    std::vector<SimWsSubscription> out;
    for (const auto& c : m_ws) {
        if (c->closed) {
            continue;
        }
        for (const auto& [id, sub] : c->subscriptions) {
            out.push_back(sub);
        }
    }
    return out;
}

// `connection` counts from 1 and is not range-checked. `data` maps each key to a list of pairs,
// such as {"temp": [[200, 5]]}. An update for a closed connection is dropped.
void PlatformSim::sendUpdate(int connection, int subscriptionId, const Json& data)
{
    WsConnection& c = *m_ws[static_cast<std::size_t>(connection - 1)];
    if (c.closed) {
        return;
    }
    Json update = Json::object();
    update["subscriptionId"] = subscriptionId;
    update["errorCode"] = 0;
    update["errorMsg"] = nullptr;
    update["data"] = data;
    c.socket->sendTextMessage(QString::fromStdString(dumpJson(update)));
}

void PlatformSim::onWsText(int index, const QString& text)
{
    WsConnection& c = *m_ws[static_cast<std::size_t>(index - 1)];
    Json frame;
    try {
        frame = parseJson(text);
    } catch (const JsonReadError&) {
        // Text that is not JSON is kept as a JSON string, so it is still recorded below and then
        // fails the object check.
        frame = Json(text.toStdString());
    }
    // Recorded before any check, so refused frames and those on a closed connection are in the
    // list too. A slot connected directly to the signal runs before the frame is acted on.
    m_wsFrames.push_back({index, frame});
    emit wsFrameReceived();
    if (c.closed) {
        return;
    }
    if (!frame.is_object()) {
        c.socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported, QStringLiteral("Frames are JSON objects"));
        return;
    }
    if (frame.contains("authCmd")) {
        const QString token = textOf(frame["authCmd"].value("token", Json()));
        Json claims;
        // The order of the two tests matters: `claims` is sure to be an object only once check()
        // has returned valid. Refresh tokens are refused even with a good signature.
        if (m_tokens.check(token, &claims) != SimTokens::Check::valid
            || claims.value("tokenType", std::string()) == "refresh") {
            c.socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Invalid token"));
            return;
        }
        c.authenticated = true;
        c.socket->sendTextMessage(QStringLiteral(R"({"cmdId":0,"success":true})"));
    }
    // A frame with a good "authCmd" gets past this, so one frame can authenticate and carry "cmds"
    // as well.
    if (!c.authenticated) {
        c.socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Not authenticated"));
        return;
    }
    for (const Json& cmd : frame.value("cmds", Json::array())) {
        const int id = cmd.value("cmdId", 0);
        if (cmd.value("unsubscribe", false)) {
            c.subscriptions.erase(id);
            continue;
        }
        SimWsSubscription sub;
        sub.connection = index;
        sub.cmdId = id;
        sub.type = textOf(cmd.value("type", Json()));
        sub.entityType = textOf(cmd.value("entityType", Json()));
        sub.entityId = textOf(cmd.value("entityId", Json()));
        sub.keys = splitKeys(textOf(cmd.value("keys", Json())));
        sub.scope = textOf(cmd.value("scope", Json()));
        // Subscribing again under the same cmdId replaces the earlier subscription.
        c.subscriptions[id] = sub;

        // The latest values at once.
        Json data = Json::object();
        const std::string entity = SimStore::entityKey(sub.entityType, sub.entityId).toStdString();
        // Any type other than "TIMESERIES" is answered from the attributes.
        if (sub.type == QLatin1String("TIMESERIES")) {
            const Json& series = m_store.timeseries().value(entity, Json::object());
            for (auto kv = series.begin(); kv != series.end(); ++kv) {
                if ((sub.keys.isEmpty() || sub.keys.contains(QString::fromStdString(kv.key()))) && !kv->empty()) {
                    // Element 0 is the newest point, given the order the store keeps. Points at
                    // 200 and 100 yield one pair, the one at 200. An empty key list selects all
                    // keys.
                    data[kv.key()] = Json::array({pointPair((*kv)[0]["ts"].get<std::int64_t>(), (*kv)[0]["value"])});
                }
            }
        } else {
            const Json& scopes = m_store.attributes().value(entity, Json::object());
            const Json& values = scopes.value(sub.scope.toStdString(), Json::object());
            for (auto kv = values.begin(); kv != values.end(); ++kv) {
                if (sub.keys.isEmpty() || sub.keys.contains(QString::fromStdString(kv.key()))) {
                    data[kv.key()]
                        = Json::array({pointPair((*kv)["lastUpdateTs"].get<std::int64_t>(), (*kv)["value"])});
                }
            }
        }
        // With nothing stored yet no reply is sent; a time-series subscriber then first hears from
        // notifyTelemetry().
        if (!data.empty()) {
            sendUpdate(index, id, data);
        }
    }
}

// A ts of 0 means now. Subscribers are sent the values passed in, not the store's latest, so a
// push with an old timestamp reaches them as well.
void PlatformSim::pushTelemetry(const QString& entityType, const QString& entityId, const Json& values, std::int64_t ts)
{
    const std::int64_t at = ts != 0 ? ts : nowMs();
    for (auto kv = values.begin(); kv != values.end(); ++kv) {
        m_store.addTimeseries(entityType, entityId, kv.key(), kv.value(), at);
    }
    notifyTelemetry(entityType, entityId, values, at);
}

namespace {

// A repeatable curve of time: a slow wave of about 44 hours plus a small ripple of about 2 hours,
// within ±5.4 and rounded to three decimals. The salt shifts the slow wave; at ts 0, salt 0 gives
// 0 and salt 1 gives 4.207.
double waveAt(std::int64_t ts, std::size_t salt)
{
    const double hours = static_cast<double>(ts) / 3600000.0;
    return std::round((std::sin(hours / 7.0 + static_cast<double>(salt)) * 5.0 + std::sin(hours * 3.1) * 0.4) * 1000.0)
        / 1000.0;
}

} // namespace

// Fills the store without telling subscribers. The end is included and the start is not, so one
// day in steps of 3600000 ms gives 24 points.
void PlatformSim::generateSeries(const QString& entityType, const QString& entityId, const QString& key, int days,
    std::int64_t stepMs, std::int64_t endTs)
{
    const std::int64_t end = endTs != 0 ? endTs : nowMs();
    // Computed in 64 bits, since 25 days in milliseconds already exceed an int.
    const std::int64_t start = end - std::int64_t(days) * 24 * 3600 * 1000;
    // startLivePushes() derives its salt the same way, so live values continue the generated curve
    // of the same entity.
    const std::size_t salt = qHash(entityId) % 7;
    Json& series = m_store.timeseries()[SimStore::entityKey(entityType, entityId).toStdString()][key.toStdString()];
    Json values = Json::array();
    // The test on stepMs keeps a zero or negative step from looping forever; no points are
    // generated then.
    for (std::int64_t ts = end; ts > start && stepMs > 0; ts -= stepMs) { // newest first, as the store keeps them
        values.push_back(Json {{"ts", ts}, {"value", waveAt(ts, salt)}});
    }
    // Points already stored are kept. Generated ones come first in the array, so the stable sort
    // puts them ahead of old points with equal timestamps. Sorting once here avoids the sort per
    // point that addTimeseries() does.
    if (series.is_array()) {
        for (Json& old : series) {
            values.push_back(std::move(old));
        }
        std::stable_sort(values.begin(), values.end(),
            [](const Json& a, const Json& b) { return a["ts"].get<std::int64_t>() > b["ts"].get<std::int64_t>(); });
    }
    series = std::move(values);
}

void PlatformSim::startLivePushes(
    const QString& entityType, const QStringList& entityIds, const QString& key, double perSecond)
{
    // One timer at most is running; a rate of zero or less just stops it.
    stopLivePushes();
    if (perSecond <= 0) {
        return;
    }
    m_liveTimer = new QTimer(this);
    // The rate counts ticks, and each tick pushes one value for every id: three ids at 2 per
    // second make six values. A rate of 4 gives 250 ms; rates above 1000 are held at 1 ms.
    m_liveTimer->setInterval(std::max(1, static_cast<int>(1000.0 / perSecond)));
    connect(m_liveTimer, &QTimer::timeout, this, [this, entityType, entityIds, key] {
        const std::int64_t at = nowMs();
        for (const QString& id : entityIds) {
            pushTelemetry(entityType, id, Json {{key.toStdString(), waveAt(at, qHash(id) % 7)}}, at);
        }
    });
    m_liveTimer->start();
}

void PlatformSim::stopLivePushes()
{
    delete m_liveTimer;
    // Cleared so that a repeated stop deletes a null pointer, which does nothing.
    m_liveTimer = nullptr;
}

void PlatformSim::notifyTelemetry(
    const QString& entityType, const QString& entityId, const Json& values, std::int64_t at)
{
    for (const auto& c : m_ws) {
        if (c->closed || !c->authenticated) {
            continue;
        }
        for (const auto& [id, sub] : c->subscriptions) {
            // The type is compared without regard to case, in line with entityKey(); the id must
            // match exactly.
            if (sub.type != QLatin1String("TIMESERIES") || sub.entityId != entityId
                || sub.entityType.compare(entityType, Qt::CaseInsensitive) != 0) {
                continue;
            }
            Json data = Json::object();
            for (auto kv = values.begin(); kv != values.end(); ++kv) {
                if (sub.keys.isEmpty() || sub.keys.contains(QString::fromStdString(kv.key()))) {
                    data[kv.key()] = Json::array({pointPair(at, kv.value())});
                }
            }
            if (!data.empty()) {
                sendUpdate(c->index, id, data);
            }
        }
    }
}

// Replies are counted in m_wsPongs by the handler that acceptWebSocket() connects.
void PlatformSim::pingWebSockets()
{
    for (const auto& c : m_ws) {
        if (!c->closed) {
            c->socket->ping();
        }
    }
}

// Sends the text as it stands to every open connection, authenticated or not.
void PlatformSim::pushWsText(const QString& text)
{
    for (const auto& c : m_ws) {
        if (!c->closed) {
            c->socket->sendTextMessage(text);
        }
    }
}

// Goes to all open connections, whether or not they have a subscription with this id.
void PlatformSim::pushErrorUpdate(int subscriptionId, int errorCode, const QString& message)
{
    Json update = Json::object();
    update["subscriptionId"] = subscriptionId;
    update["errorCode"] = errorCode;
    update["errorMsg"] = message.isEmpty() ? Json(nullptr) : Json(message.toStdString());
    update["data"] = nullptr;
    pushWsText(QString::fromStdString(dumpJson(update)));
}

// Only starts the closing: `closed` and `closeCode` are set by the disconnected handler, and until
// then the connection counts as open.
void PlatformSim::closeWebSockets(int closeCode, const QString& reason)
{
    for (const auto& c : m_ws) {
        if (!c->closed) {
            c->socket->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), reason);
        }
    }
}

} // namespace platformsim
