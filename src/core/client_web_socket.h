#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QNetworkProxy;
class QUrl;
class WebSocketModuleSocket;

// Where the WebSocket module is looked for: its file in the executable's folder unless a
// test gives another absolute path.
QString webSocketModulePath();
void setWebSocketModulePath(const QString& absolutePath);

// A client WebSocket. The WebSocket library lives in a module of its own
// (web_socket_module.h), loaded by absolute path when the first socket is made, so the
// client does not map it before it opens a connection. The calls and signals are the
// library socket's.
//
// When the module cannot be loaded the socket is never valid: open() fails as a refused
// connection does (errorOccurred, a turn of the event loop later, with the reason in
// errorString()), and the next socket tries to load the module again.
class ClientWebSocket : public QObject {
    Q_OBJECT
public:
    static constexpr int kCloseCodeNormal = 1000;
    static constexpr int kCloseCodeGoingAway = 1001;
    static constexpr int kCloseCodeTooMuchData = 1009;

    explicit ClientWebSocket(QObject* parent = nullptr);
    ~ClientWebSocket() override;

    void setProxy(const QNetworkProxy& proxy);
    void setReadBufferSize(qint64 bytes);
    void setMaxAllowedIncomingMessageSize(quint64 bytes);
    void setMaxAllowedIncomingFrameSize(quint64 bytes);

    void open(const QUrl& url);
    void close(int closeCode = kCloseCodeNormal, const QString& reason = QString());
    void abort();
    qint64 sendTextMessage(const QString& text);

    bool isValid() const;
    QAbstractSocket::SocketState state() const;
    int closeCode() const;
    QString closeReason() const;
    QString errorString() const;

signals:
    void connected();
    void disconnected();
    void textMessageReceived(const QString& text);
    void binaryMessageReceived(const QByteArray& data);
    void errorOccurred(QAbstractSocket::SocketError error);

private:
    std::unique_ptr<WebSocketModuleSocket> m_socket; // null when the module did not load
    QString m_loadError;
};
