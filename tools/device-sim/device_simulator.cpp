/*
 * Runs a simulated device on loopback: one TCP listener takes HTTP requests and WebSocket
 * upgrades, and a DNS-SD responder uses the same port number. A request passes from
 * Server::handleRequest to handle(), which logs it, applies the faults, then picks a scripted
 * reply, an RPC answer or an endpoint answer; the Reply it returns tells Server whether to write
 * now, later, on release or not at all. Timers and RPC results feed pushFrame(), which sends to
 * the sockets collected by acceptWebSockets(). SimDevice holds the device state, so a change that
 * affects identity must be followed by updateDnsSd(). start() has to come before clients can
 * connect, and stop() also runs on destruction.
 */
#include "device_simulator.h"

#include "sim-common/http_method_name.h"

#include "dnssd-responder/dnssd_responder.h"

#include <nlohmann/json.hpp>

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <cstdio>

namespace devicesim {

namespace {

// Turns an empty body and invalid JSON into the same null value, so callers test the type of the
// result and need no exception handling.
Json parseOrNull(const QByteArray& body)
{
    if (body.isEmpty()) {
        return nullptr;
    }
    Json parsed = parseJsonOrDiscarded(body);
    if (parsed.is_discarded()) {
        return nullptr;
    }
    return parsed;
}

// "code": "200" becomes "code": 200 (numeric-code fault).
void numericCode(Json& reply)
{
    // The contains() test has to come before reply["code"]: on a non-const object, operator[]
    // would insert a null "code" into a reply that has none.
    if (!reply.is_object() || !reply.contains("code") || !reply["code"].is_string()) {
        return;
    }
    const QString text = QString::fromStdString(reply["code"].get<std::string>());
    bool isNumber = false;
    // toInt() rejects text that is not wholly a decimal int, so "200" becomes 200 while "12a" or a
    // value beyond the int range stays a string.
    const int value = text.toInt(&isNumber);
    if (isNumber) {
        reply["code"] = value;
    }
}

} // namespace

// The HTTP side: every request goes to DeviceSimulator::handle, which decides the reply
// and the faults; WebSocket upgrades on "/ws" go to the WebSocket server.
class DeviceSimulator::Server : public QAbstractHttpServer {
public:
    explicit Server(DeviceSimulator* sim)
        : m_sim(sim)
    {
    }

    // Closes every HTTP connection; what was already answered is still delivered.
    void closeConnections()
    {
        // Works on a copy with the member already cleared, so nothing that runs during a
        // disconnect can alter the list being walked.
        const auto sockets = m_sockets;
        m_sockets.clear();
        for (const QPointer<QTcpSocket>& socket : sockets) {
            if (socket) {
                socket->disconnectFromHost();
            }
        }
    }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        // A destroyed socket leaves a null QPointer behind; these are purged here, and a
        // keep-alive connection that sends several requests is listed once.
        m_sockets.removeAll(QPointer<QTcpSocket>());
        if (!m_sockets.contains(socket)) {
            m_sockets.append(socket);
        }
        const QString path = request.url().path();
        if (path == QLatin1String("/ws")) {
            return true; // the upgrade is handed to the WebSocket server; nothing is written
        }
        const Reply reply = m_sim->handle(httpMethodName(request.method()), path, request.body());
        if (reply.silent) {
            return true;
        }
        if (reply.drop) {
            socket->abort();
            return true;
        }
        // QHttpServerResponder can be moved but not copied, while std::function needs a copyable
        // callable. The shared pointer lets the held and delayed lambdas carry it.
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
        const QByteArray body = reply.body;
        const QByteArray type = reply.contentType;
        // Held is tested before delay, so a reply that has both is written as soon as it is
        // released, without waiting out the delay. The QPointer skips the write if the client has
        // gone by then.
        if (reply.held) {
            QPointer<QTcpSocket> open(socket);
            m_sim->m_held << [open, responder, body, type, status] {
                if (open) {
                    responder->write(body, type, status);
                }
            };
            return true;
        }
        if (reply.delay.count() <= 0) {
            responder->write(body, type, status);
            return true;
        }
        // The socket is the timer's context: a connection closed meanwhile gets nothing.
        QTimer::singleShot(
            reply.delay, socket, [responder, body, type, status] { responder->write(body, type, status); });
        return true;
    }

    void missingHandler(const QHttpServerRequest&, QTcpSocket* socket) override { socket->abort(); }

private:
    DeviceSimulator* m_sim;
    QList<QPointer<QTcpSocket>> m_sockets;
};

DeviceSimulator::DeviceSimulator(DeviceSimOptions options, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_device(options)
    , m_server(std::make_unique<Server>(this))
{
    connect(m_server.get(), &QAbstractHttpServer::newWebSocketConnection, this, &DeviceSimulator::acceptWebSockets);
    m_pushTimer = new QTimer(this);
    m_environmentTimer = new QTimer(this);
    m_motorTimer = new QTimer(this);
    m_pushTimer->setInterval(m_options.pushInterval);
    m_environmentTimer->setInterval(m_options.environmentInterval);
    m_motorTimer->setInterval(100);
    connect(m_pushTimer, &QTimer::timeout, this, &DeviceSimulator::pushTick);
    connect(m_environmentTimer, &QTimer::timeout, this, &DeviceSimulator::environmentTick);
    connect(m_motorTimer, &QTimer::timeout, this, &DeviceSimulator::motorTick);
}

DeviceSimulator::~DeviceSimulator()
{
    stop();
}

bool DeviceSimulator::listenTcp()
{
    // The first call creates the listener and hands it to the HTTP server. After a close() the
    // same QTcpServer just listens again on m_port, so clients find it at the old address.
    if (!m_tcp) {
        m_tcp = new QTcpServer(this);
        if (!m_tcp->listen(QHostAddress::LocalHost, m_port)) {
            return false;
        }
        m_server->bind(m_tcp);
        return true;
    }
    return m_tcp->isListening() || m_tcp->listen(QHostAddress::LocalHost, m_port);
}

quint16 DeviceSimulator::start(quint16 port)
{
    // listenTcp() reads m_port, so it is set first and then replaced by the port really obtained.
    // With start(0) the system might pick 50123; m_port then holds 50123, and reopening after a
    // reboot asks for that number instead of another free one.
    m_port = port;
    if (!listenTcp()) {
        m_port = 0;
        return 0;
    }
    m_port = m_tcp->serverPort();
    m_refusing = false;
    if (m_options.dnsSd) {
        m_dnsSd = new DnsSdResponder(this);
        if (!m_dnsSd->listenUnicast(QHostAddress(QHostAddress::LocalHost), m_port)) {
            std::fprintf(stderr, "device-sim: DNS-SD port %u (UDP) is taken; no DNS-SD answers\n",
                static_cast<unsigned>(m_port));
            // With the pointer back at null, updateDnsSd() returns early and the simulator goes on
            // without DNS-SD.
            delete m_dnsSd;
            m_dnsSd = nullptr;
        }
        updateDnsSd();
    }
    m_pushTimer->start();
    m_environmentTimer->start();
    m_motorTimer->start();
    return m_port;
}

void DeviceSimulator::stop()
{
    m_pushTimer->stop();
    m_environmentTimer->stop();
    m_motorTimer->stop();
    dropPushConnections();
    if (m_tcp) {
        m_tcp->close();
    }
    m_server->closeConnections();
    if (m_dnsSd) {
        m_dnsSd->close();
    }
}

QString DeviceSimulator::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// Rebuilds the whole announcement from the current device state. The responder is given a
// filled-in entry, so a change in SimDevice does not reach it until this runs again; the devices
// from dnsSdAlso are added back after each clear.
void DeviceSimulator::updateDnsSd()
{
    if (!m_dnsSd) {
        return;
    }
    m_dnsSd->clearDevices();
    DnsSdResponderDevice entry;
    entry.deviceId = m_device.deviceId();
    entry.model = m_device.model();
    entry.name = m_device.deviceName();
    entry.port = m_port;
    entry.emptyDeviceId = m_options.dnsSdEmptyDeviceId;
    entry.oddTxtLines = m_options.dnsSdOddTxtLines;
    m_dnsSd->addDevice(entry);
    for (const DnsSdResponderDevice& other : m_options.dnsSdAlso) {
        m_dnsSd->addDevice(other);
    }
}

// Clients learn of the new model in two ways: the refreshed DNS-SD entry, and a target list pushed
// to those already connected.
void DeviceSimulator::setModel(const QString& model)
{
    m_device.setModel(model);
    updateDnsSd();
    pushFrame(m_device.targetsFrame());
}

void DeviceSimulator::setDeviceId(const QString& id)
{
    m_device.setDeviceId(id);
    updateDnsSd();
}

void DeviceSimulator::setDeviceName(const QString& name)
{
    m_device.setDeviceName(name);
    updateDnsSd();
}

void DeviceSimulator::setStatus(const QString& status)
{
    m_device.setStatus(status);
    pushFrame(m_device.statusFrame());
}

void DeviceSimulator::setRefuseConnections(bool refuse)
{
    m_refusing = refuse;
    if (!m_tcp) {
        return;
    }
    // Closing the listener stops new connections but leaves established ones open, so HTTP and
    // push sockets are closed separately.
    if (refuse) {
        m_tcp->close();
        m_server->closeConnections();
        dropPushConnections();
    } else {
        listenTcp();
    }
}

// A running QTimer begins its wait again when the interval is set, so the next frame comes one
// full new interval after this call.
void DeviceSimulator::setPushInterval(std::chrono::milliseconds interval)
{
    m_pushTimer->setInterval(interval);
}

void DeviceSimulator::setEnvironmentInterval(std::chrono::milliseconds interval)
{
    m_environmentTimer->setInterval(interval);
}

QList<DeviceSimRequest> DeviceSimulator::rpcRequests(const QString& method) const
{
    QList<DeviceSimRequest> out;
    for (const DeviceSimRequest& r : m_requests) {
        // Requests without an RPC method, such as a GET of another path, are left out even when
        // the filter is empty.
        if (!r.rpcMethod.isEmpty() && (method.isEmpty() || r.rpcMethod == method)) {
            out << r;
        }
    }
    return out;
}

// The numeric-code fault is applied here, on a copy of the body. Replies built without this
// method, such as scripted bodies, record answers and the 404, keep their code as it is.
DeviceSimulator::Reply DeviceSimulator::jsonReply(const Json& body) const
{
    Json out = body;
    if (m_faults.numericCode) {
        numericCode(out);
    }
    Reply reply;
    reply.body = QByteArray::fromStdString(out.dump());
    return reply;
}

// Decides one reply in a fixed order: log, hold, faults, scripted path, RPC, endpoint, 404. A
// fault that answers by itself returns before the device is asked, so the device state stays as it
// was.
DeviceSimulator::Reply DeviceSimulator::handle(const QString& method, const QString& path, const QByteArray& body)
{
    DeviceSimRequest request;
    request.httpMethod = method;
    request.path = path;
    request.body = body;
    request.json = parseOrNull(body);
    request.receivedAtMs = QDateTime::currentMSecsSinceEpoch();
    // Json::value() throws on anything but an object, so the type is checked first. A missing or
    // non-string "method" leaves rpcMethod empty.
    if (path == QLatin1String("/api/rpc") && request.json.is_object()) {
        const Json m = request.json.value("method", Json());
        request.rpcMethod = m.is_string() ? QString::fromStdString(m.get<std::string>()) : QString();
        request.params = request.json.value("params", Json());
    }
    m_requests << request;
    // Drops the oldest entries: with keptRequests at 10000 and 10001 logged, one is removed from
    // the front.
    if (m_requests.size() > m_options.keptRequests) {
        m_requests.remove(0, m_requests.size() - m_options.keptRequests);
    }
    // Emitted before faults and scripts are read, so a directly connected slot can still change
    // the reply to this very request.
    emit requestReceived(method, path, request.rpcMethod);

    Reply reply;
    if (m_holding) {
        // Borrows the fault filter for holding: a DeviceSimFaults with nothing but onlyMethods set
        // gives both features the same matching of methods and paths.
        DeviceSimFaults only;
        only.onlyMethods = *m_holding;
        reply.held = only.appliesToRequest(method, path, request.rpcMethod);
    }
    if (m_faults.appliesToRequest(method, path, request.rpcMethod)) {
        if (m_faults.noAnswer) {
            reply.silent = true;
            return reply;
        }
        reply.delay = m_faults.delay;
        // A set httpStatus wins over refusalCode. The body is an object with one member, so
        // errorKey "error" and errorText "busy" give {"error":"busy"}.
        if (m_faults.httpStatus != 0) {
            reply.status = m_faults.httpStatus;
            reply.body = QByteArray::fromStdString(
                Json {{m_faults.errorKey.toStdString(), m_faults.errorText.toStdString()}}.dump());
            return reply;
        }
        if (m_faults.refusalCode) {
            // jsonReply() returns a fresh Reply with default delay and held, so both are saved and
            // put back. The same is done for the normal answers below.
            const auto delay = reply.delay;
            const bool held = reply.held;
            reply = jsonReply(SimDevice::failure(*m_faults.refusalCode, m_faults.errorText));
            reply.delay = delay;
            reply.held = held;
            return reply;
        }
    }

    const auto delay = reply.delay;
    const bool held = reply.held;
    const QString modelBefore = m_device.model();
    // A script stored under a path matches any HTTP method and comes before RPC dispatch, so a key
    // of "/api/rpc" overrides every RPC method that reaches this point.
    if (auto it = m_scripted.constFind(path); it != m_scripted.constEnd()) {
        reply.body = it->body;
        reply.contentType = it->contentType;
    } else if (path == QLatin1String("/api/rpc") && method == QLatin1String("POST")) {
        reply = answerRpc(request);
    } else if (const std::optional<Json> answer
        = m_device.endpoint(method, path, request.json, m_faults.reportedDeviceId)) {
        reply = jsonReply(*answer);
        if (m_device.model() != modelBefore) { // a new profile
            updateDnsSd();
        }
    } else {
        reply.status = 404;
        reply.body = R"({"code":"404","msg":"not found"})";
    }
    reply.delay = delay;
    reply.held = held;
    return reply;
}

void DeviceSimulator::holdReplies(QStringList only)
{
    m_holding = std::move(only);
}

void DeviceSimulator::releaseHeldReplies()
{
    // Holding ends before the answers go out, so requests that arrive from now on are answered
    // normally. The list is moved to a local one and run in order of arrival.
    m_holding.reset();
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const std::function<void()>& answer : held) {
        answer();
    }
}

void DeviceSimulator::pingPushConnections()
{
    // Each connection that answers adds one to m_pongs, so with three clients a full round raises
    // the count by three.
    for (QWebSocket* socket : std::as_const(m_sockets)) {
        socket->ping();
    }
}

void DeviceSimulator::setReply(const QString& rpcMethod, std::optional<Json> body)
{
    // Scripts from setReply() and setRawReply() share one map: std::nullopt clears either kind,
    // and a later insert for the same key replaces the earlier one.
    if (!body) {
        m_scripted.remove(rpcMethod);
        return;
    }
    m_scripted.insert(rpcMethod, {QByteArray::fromStdString(body->dump()), QByteArrayLiteral("application/json")});
}

void DeviceSimulator::setRawReply(const QString& rpcMethod, QByteArray body, QByteArray contentType)
{
    m_scripted.insert(rpcMethod, {std::move(body), std::move(contentType)});
}

DeviceSimulator::Reply DeviceSimulator::answerRpc(DeviceSimRequest& request)
{
    // Runs before any check of the body, and the device is not called, so a scripted method causes
    // no state change, push or reboot.
    if (auto it = m_scripted.constFind(request.rpcMethod); it != m_scripted.constEnd()) {
        Reply reply;
        reply.body = it->body;
        reply.contentType = it->contentType;
        return reply;
    }
    if (!request.json.is_object()) {
        return jsonReply(SimDevice::failure(QStringLiteral("400"), QStringLiteral("malformed request")));
    }
    if (RecordSource::isRecordRequest(request.json)) {
        Reply reply;
        reply.body = QByteArray::fromStdString(m_device.records().handleRequest(request.json));
        return reply;
    }
    const RpcResult result = m_device.call(request.rpcMethod, request.params, m_faults.reportedDeviceId);
    if (request.rpcMethod == QLatin1String("setDeviceName") || request.rpcMethod == QLatin1String("setTarget")
        || request.rpcMethod == QLatin1String("addTarget")) {
        updateDnsSd();
    }
    sendPushes(result.pushes);
    if (result.reboot) {
        // The zero timer fires once control is back in the event loop, so an undelayed reply is
        // written before reboot() closes the connection.
        QTimer::singleShot(0, this, &DeviceSimulator::reboot);
    }
    return jsonReply(result.reply);
}

void DeviceSimulator::sendPushes(const QList<SimPush>& pushes)
{
    for (const SimPush& push : pushes) {
        if (push.delayMs <= 0) {
            // After the reply has gone out, as a device would.
            QTimer::singleShot(0, this, [this, frame = push.frame] { pushFrame(frame); });
        } else {
            QTimer::singleShot(push.delayMs, this, [this, frame = push.frame] { pushFrame(frame); });
        }
    }
}

// Goes offline, waits rebootDowntime, then comes back. The status is set on m_device directly
// because no push socket is left to tell, and it becomes "2" before the listener reopens, so a
// client that reconnects gets that state in its first frame.
void DeviceSimulator::reboot()
{
    setRefuseConnections(true);
    m_device.setStatus(QStringLiteral("0"));
    QTimer::singleShot(m_options.rebootDowntime, this, [this] {
        m_device.setStatus(QStringLiteral("2"));
        setRefuseConnections(false);
    });
}

void DeviceSimulator::acceptWebSockets()
{
    // One signal may stand for several waiting upgrades, so the queue is drained.
    while (m_server->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> owned = m_server->nextPendingWebSocketConnection();
        if (!owned) {
            break;
        }
        // Ownership passes from the unique_ptr to this object as QObject parent; deleteLater()
        // frees the socket earlier, once it disconnects.
        QWebSocket* socket = owned.release();
        socket->setParent(this);
        // An upgrade may have been queued before refusal began, so it is turned away here too.
        if (m_refusing) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_sockets << socket;
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_sockets.removeAll(socket);
            socket->deleteLater();
        });
        connect(socket, &QWebSocket::pong, this, [this] { ++m_pongs; });
        const QByteArray status = QByteArray::fromStdString(m_device.statusFrame().dump());
        socket->sendTextMessage(QString::fromUtf8(status));
        // Greeting frames go to one socket and are counted per connection, whereas pushText() and
        // pushBinary() add one per call however many sockets receive the frame.
        ++m_framesSent;
        if (m_device.motorised()) {
            socket->sendTextMessage(QString::fromStdString(m_device.motorFrame().dump()));
            ++m_framesSent;
        }
        emit pushConnected();
    }
}

int DeviceSimulator::pushConnectionCount() const
{
    return static_cast<int>(m_sockets.size());
}

// A null frame means there is nothing to send. The frame faults add extra frames after the valid
// one, and they apply here alone: direct calls to pushText() or pushBinary() go out unaltered.
void DeviceSimulator::pushFrame(const Json& frame)
{
    if (frame.is_null()) {
        return;
    }
    pushText(QByteArray::fromStdString(frame.dump()));
    if (m_faults.malformedFrames) {
        pushText(QByteArrayLiteral("{\"Telemetry\": {\"Displacements\": [{\"targetId\": "));
    }
    if (m_faults.binaryFrames) {
        // QByteArrayLiteral takes its length from the literal, so the leading zero byte does not
        // end the data.
        pushBinary(QByteArrayLiteral("\x00\x01binary\xff"));
    }
}

void DeviceSimulator::pushText(const QByteArray& text)
{
    const QString message = QString::fromUtf8(text);
    for (QWebSocket* socket : std::as_const(m_sockets)) {
        // The limit is checked before sending, so one more frame may take the queue past it. Drops
        // count per socket: with three connections and one full, a call adds one to
        // m_framesDropped and one to m_framesSent.
        if (socket->bytesToWrite() < kMaxQueuedPushBytes) {
            socket->sendTextMessage(message);
        } else {
            ++m_framesDropped;
        }
    }
    ++m_framesSent;
}

void DeviceSimulator::pushBinary(const QByteArray& data)
{
    for (QWebSocket* socket : std::as_const(m_sockets)) {
        if (socket->bytesToWrite() < kMaxQueuedPushBytes) {
            socket->sendBinaryMessage(data);
        } else {
            ++m_framesDropped;
        }
    }
    ++m_framesSent;
}

void DeviceSimulator::dropPushConnections()
{
    // abort() can emit disconnected, whose handler removes the socket from m_sockets; the copy
    // keeps this loop valid. A second deleteLater() on the same object does no harm.
    const auto sockets = m_sockets;
    m_sockets.clear();
    for (QWebSocket* socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
}

void DeviceSimulator::pushTick()
{
    // Without a client or a running measurement no displacement frame is built at all.
    if (m_sockets.isEmpty() || !m_device.measuring()) {
        return;
    }
    pushFrame(m_device.displacementFrame(m_device.deviceNowMs()));
}

void DeviceSimulator::environmentTick()
{
    if (m_sockets.isEmpty()) {
        return;
    }
    pushFrame(m_device.environmentFrame(m_device.deviceNowMs()));
    pushFrame(m_device.resourceFrame());
}

void DeviceSimulator::motorTick()
{
    // Passes the step in seconds, 100 ms giving 0.1. Motors advance even with no client connected,
    // and by the nominal interval rather than measured time, so late ticks slow the movement.
    if (m_device.stepMotors(m_motorTimer->interval() / 1000.0)) {
        pushFrame(m_device.motorFrame());
    }
}

} // namespace devicesim
