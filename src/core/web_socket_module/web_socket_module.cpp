// The WebSocket module: client sockets of the WebSocket library. Built as a shared library
// of its own so that the library is loaded only when the first socket is made.
#include "core/web_socket_module.h"

#include <QObject>
#include <QWebSocket>

namespace {

// Owns one QWebSocket, turns its signals into the host's callbacks and forwards the other calls to
// it. The connected lambdas hold this object's address, so it can be neither copied nor moved.
class LibrarySocket final : public WebSocketModuleSocket {
public:
    explicit LibrarySocket(Events events)
        : m_events(std::move(events))
        , m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest))
    {
        QWebSocket* s = m_socket;
        // The socket is also the context object, so the connection ends with it and the lambda
        // runs on the socket's thread. Each callback is tested first because calling an empty
        // std::function throws, and no exception may cross the module's surface.
        QObject::connect(s, &QWebSocket::connected, s, [this] {
            if (m_events.connected) {
                m_events.connected();
            }
        });
        QObject::connect(s, &QWebSocket::disconnected, s, [this] {
            if (m_events.disconnected) {
                m_events.disconnected();
            }
        });
        QObject::connect(s, &QWebSocket::textMessageReceived, s, [this](const QString& text) {
            if (m_events.textMessageReceived) {
                m_events.textMessageReceived(text);
            }
        });
        QObject::connect(s, &QWebSocket::binaryMessageReceived, s, [this](const QByteArray& data) {
            if (m_events.binaryMessageReceived) {
                m_events.binaryMessageReceived(data);
            }
        });
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        const auto errorSignal = &QWebSocket::errorOccurred;
#else
        // Before Qt 6.5 the signal shares its name with the getter error(), so the overload must
        // be picked by its argument type.
        const auto errorSignal = qOverload<QAbstractSocket::SocketError>(&QWebSocket::error);
#endif
        QObject::connect(s, errorSignal, s, [this](QAbstractSocket::SocketError error) {
            if (m_events.errorOccurred) {
                m_events.errorOccurred(error);
            }
        });
    }

    ~LibrarySocket() override
    {
        // Nothing reaches the host once it lets the socket go, not even what the
        // socket's own end emits.
        m_socket->disconnect();
        // Deleted at once rather than through the event loop, while m_events still exists.
        delete m_socket;
    }

    LibrarySocket(const LibrarySocket&) = delete;
    LibrarySocket& operator=(const LibrarySocket&) = delete;

    void setProxy(const QNetworkProxy& proxy) override
    {
        m_socket->setProxy(proxy);
    }
    void setReadBufferSize(qint64 bytes) override
    {
        m_socket->setReadBufferSize(bytes);
    }
    void setMaxAllowedIncomingMessageSize(quint64 bytes) override
    {
        m_socket->setMaxAllowedIncomingMessageSize(bytes);
    }
    void setMaxAllowedIncomingFrameSize(quint64 bytes) override
    {
        m_socket->setMaxAllowedIncomingFrameSize(bytes);
    }

    void open(const QUrl& url) override
    {
        m_socket->open(url);
    }
    void close(int closeCode, const QString& reason) override
    {
        // The interface carries a plain int so that the host needs no WebSocket library header;
        // the number passes through unchanged, 1000 being a normal close.
        m_socket->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), reason);
    }
    void abort() override
    {
        m_socket->abort();
    }
    qint64 sendTextMessage(const QString& text) override
    {
        return m_socket->sendTextMessage(text);
    }

    bool isValid() const override
    {
        return m_socket->isValid();
    }
    QAbstractSocket::SocketState state() const override
    {
        return m_socket->state();
    }
    int closeCode() const override
    {
        return static_cast<int>(m_socket->closeCode());
    }
    QString closeReason() const override
    {
        return m_socket->closeReason();
    }
    QString errorString() const override
    {
        return m_socket->errorString();
    }

private:
    Events m_events;
    // Has no QObject parent; the destructor is what frees it.
    QWebSocket* m_socket;
};

// The plugin's root object, which Qt's plugin loader creates and the host casts to
// WebSocketModule. QObject must stay the first base, as moc requires, and the .moc include at the
// end is needed because a Q_OBJECT class is defined in a source file.
class LibraryWebSocketModule : public QObject, public WebSocketModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WY_WEB_SOCKET_MODULE_IID)
    Q_INTERFACES(WebSocketModule)

public:
    std::unique_ptr<WebSocketModuleSocket> createSocket(WebSocketModuleSocket::Events events) override
    {
        // The caller owns the socket, but its code, destructor included, lives in this library,
        // which must stay loaded until the last socket is gone.
        return std::make_unique<LibrarySocket>(std::move(events));
    }
};

} // namespace

#include "web_socket_module.moc"
