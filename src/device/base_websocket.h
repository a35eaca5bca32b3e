#pragma once

#include "device/web_socket_message.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

// The broadcast stream of push messages that a channel feeds (the connection manager
// makes one and hands it to each channel it opens). Listeners connect to its signals;
// messages are emitted synchronously in arrival order. Once closed it emits nothing.
class WebSocketMessageStream : public QObject {
    Q_OBJECT
public:
    explicit WebSocketMessageStream(QObject* parent = nullptr);

    void add(const WebSocketMessagePtr& message);
    void addError(const QString& error);
    // Closes the stream once: emits `closed`; later calls do nothing.
    void close();
    bool isClosed() const { return m_closed; }

signals:
    void message(const WebSocketMessagePtr& message);
    void error(const QString& error);
    void closed();

private:
    bool m_closed = false;
};

// The push channel of one device: the device's own WebSocket (DeviceWebsocket) or the
// platform's latest-value subscription (PlatformWebsocket). A channel object serves
// one connection; it must outlive a `connect()` that is still running, and
// `disconnect()` or `dispose()` during one makes it fail.
class BaseWebsocket {
public:
    explicit BaseWebsocket(std::shared_ptr<WebSocketMessageStream> stream);
    virtual ~BaseWebsocket();

    BaseWebsocket(const BaseWebsocket&) = delete;
    BaseWebsocket& operator=(const BaseWebsocket&) = delete;

    // Opens the channel; completes when messages are being listened to; raises on failure.
    virtual QCoro::Task<> connect() = 0;
    // Stops listening and closes the transport; the message stream stays open.
    virtual void disconnect() = 0;
    // disconnect(), then closes the message stream unless it is closed already.
    void dispose();

    WebSocketMessageStream& messages() const { return *m_stream; }
    const std::shared_ptr<WebSocketMessageStream>& stream() const { return m_stream; }

protected:
    std::shared_ptr<WebSocketMessageStream> m_stream;
};
