#pragma once

// The surface of the WebSocket module: the WebSocket library lives in a shared library of
// its own, which the client loads by absolute path with the first socket
// (client_web_socket.h). A socket here is the library's client socket, its signals handed
// on as callbacks. Only Qt and standard types cross it, and no exception.

#include <QAbstractSocket>
#include <QByteArray>
#include <QNetworkProxy>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

// One client socket. Its events arrive on the thread it was made on; none arrives once it
// is destroyed (destroying it closes an open connection with "going away").
class WebSocketModuleSocket {
public:
    struct Events {
        std::function<void()> connected;
        std::function<void()> disconnected;
        std::function<void(const QString& text)> textMessageReceived;
        std::function<void(const QByteArray& data)> binaryMessageReceived;
        std::function<void(QAbstractSocket::SocketError error)> errorOccurred;
    };

    virtual ~WebSocketModuleSocket() = default;

    virtual void setProxy(const QNetworkProxy& proxy) = 0;
    // What the socket buffers before the connection's flow control holds the peer back.
    virtual void setReadBufferSize(qint64 bytes) = 0;
    // A larger incoming message or frame closes the connection (code 1009).
    virtual void setMaxAllowedIncomingMessageSize(quint64 bytes) = 0;
    virtual void setMaxAllowedIncomingFrameSize(quint64 bytes) = 0;

    virtual void open(const QUrl& url) = 0;
    virtual void close(int closeCode, const QString& reason) = 0;
    virtual void abort() = 0;
    virtual qint64 sendTextMessage(const QString& text) = 0;

    virtual bool isValid() const = 0;
    virtual QAbstractSocket::SocketState state() const = 0;
    virtual int closeCode() const = 0;
    virtual QString closeReason() const = 0;
    virtual QString errorString() const = 0;
};

class WebSocketModule {
public:
    virtual ~WebSocketModule() = default;

    // A new socket, not yet open, for the latest protocol version and without origin.
    virtual std::unique_ptr<WebSocketModuleSocket> createSocket(WebSocketModuleSocket::Events events) = 0;
};

#define WY_WEB_SOCKET_MODULE_IID "com.brenmor.wyclient.WebSocketModule/1"
Q_DECLARE_INTERFACE(WebSocketModule, WY_WEB_SOCKET_MODULE_IID)
