/*
 * Wraps a socket created by a separately loaded WebSocket module. The constructor finds and loads
 * the module, then gives the new socket callbacks that re-emit its events as Qt signals; later
 * calls are forwarded to that socket. If loading failed, m_socket stays null for the object's
 * whole life: setters and closing do nothing, queries give fixed answers and open() reports an
 * error.
 */
#include "core/client_web_socket.h"

#include "core/client_module.h"
#include "core/log.h"
#include "core/web_socket_module.h"

#include <QNetworkProxy>
#include <QTimer>
#include <QUrl>

namespace {

ClientModuleLocation& location()
{
    static ClientModuleLocation where(QStringLiteral(WY_WEB_SOCKET_MODULE_FILE));
    return where;
}

} // namespace

QString webSocketModulePath()
{
    return location().path();
}

void setWebSocketModulePath(const QString& absolutePath)
{
    // Affects sockets constructed afterwards; an empty path brings back the default file in the
    // executable's folder.
    location().setPath(absolutePath);
}

ClientWebSocket::ClientWebSocket(QObject* parent)
    : QObject(parent)
{
    QString why;
    auto* module = loadClientModuleAs<WebSocketModule>(webSocketModulePath(), QStringLiteral("WebSocket"), &why);
    // A failure leaves m_socket null, which each forwarding method below tests before using it.
    if (!module) {
        m_loadError = QStringLiteral("the WebSocket module cannot be used: ") + why;
        errorLog(m_loadError);
        return;
    }
    // The socket is destroyed with this object, and silenced first.
    WebSocketModuleSocket::Events events;
    // The callbacks are handed over at creation, so the socket has them before open() can cause an
    // event.
    events.connected = [this] { emit connected(); };
    events.disconnected = [this] { emit disconnected(); };
    events.textMessageReceived = [this](const QString& text) { emit textMessageReceived(text); };
    events.binaryMessageReceived = [this](const QByteArray& data) { emit binaryMessageReceived(data); };
    events.errorOccurred = [this](QAbstractSocket::SocketError error) { emit errorOccurred(error); };
    m_socket = module->createSocket(std::move(events));
}

ClientWebSocket::~ClientWebSocket() = default;

void ClientWebSocket::setProxy(const QNetworkProxy& proxy)
{
    // Without a socket the setting is dropped, not kept for later, because this object never tries
    // to load the module again.
    if (m_socket) {
        m_socket->setProxy(proxy);
    }
}

void ClientWebSocket::setReadBufferSize(qint64 bytes)
{
    if (m_socket) {
        m_socket->setReadBufferSize(bytes);
    }
}

void ClientWebSocket::setMaxAllowedIncomingMessageSize(quint64 bytes)
{
    if (m_socket) {
        m_socket->setMaxAllowedIncomingMessageSize(bytes);
    }
}

void ClientWebSocket::setMaxAllowedIncomingFrameSize(quint64 bytes)
{
    if (m_socket) {
        m_socket->setMaxAllowedIncomingFrameSize(bytes);
    }
}

void ClientWebSocket::open(const QUrl& url)
{
    // The delayed error has this object as its timer context, so deleting the object first drops
    // the report.
    if (m_socket) {
        m_socket->open(url);
        return;
    }
    // As a refused connection: the error comes from the event loop, after the caller has
    // finished setting up.
    QTimer::singleShot(0, this, [this] { emit errorOccurred(QAbstractSocket::UnknownSocketError); });
}

void ClientWebSocket::close(int closeCode, const QString& reason)
{
    if (m_socket) {
        m_socket->close(closeCode, reason);
    }
}

void ClientWebSocket::abort()
{
    if (m_socket) {
        m_socket->abort();
    }
}

qint64 ClientWebSocket::sendTextMessage(const QString& text)
{
    return m_socket ? m_socket->sendTextMessage(text) : 0;
}

bool ClientWebSocket::isValid() const
{
    return m_socket && m_socket->isValid();
}

QAbstractSocket::SocketState ClientWebSocket::state() const
{
    return m_socket ? m_socket->state() : QAbstractSocket::UnconnectedState;
}

int ClientWebSocket::closeCode() const
{
    // Without a socket the code is 1000, the normal one, so it cannot reveal a failed load;
    // errorString() does.
    return m_socket ? m_socket->closeCode() : kCloseCodeNormal;
}

QString ClientWebSocket::closeReason() const
{
    return m_socket ? m_socket->closeReason() : QString();
}

QString ClientWebSocket::errorString() const
{
    return m_socket ? m_socket->errorString() : m_loadError;
}
