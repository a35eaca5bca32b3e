#pragma once

#include "device/base_websocket.h"
#include "device/device_call_error.h"
#include "model/device.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class ClientWebSocket;

// The identity probe found no device id, or another device than the saved one.
class DeviceIdentityError : public DeviceCallError {
public:
    DeviceIdentityError(const QString& message, QString expectedId, std::optional<QString> actualId);

    const QString& expectedId() const { return m_expected; }
    const std::optional<QString>& actualId() const { return m_actual; }

private:
    QString m_expected;
    std::optional<QString> m_actual;
};

// The push channel to the device itself: "ws://<address>:<port>/ws".
//
// connect(): opens the socket (at most 4,800 ms, else "WebSocket连接超时: " + address),
// then asks the device for its id with GET "/api/attribute" (`data.client.deviceId`,
// connect time-out 4,800 ms) and refuses a device without id ("验证设备id失败,...") or
// with another id than the saved device's ("设备id对不上,..."). Frames are listened to
// only after that, so nothing of another device is ever decoded; frames that arrive
// meanwhile are held, at most inputlimits::kHeldPushFrames (kHeldPushBytes in all),
// the oldest dropped beyond that, and the drop logged. Each text frame goes
// through the frame decoder; a message goes onto the stream, an undecodable frame
// (binary, not JSON, not classifiable) is dropped and reported to the handler of
// uncaught errors, and listening goes on. A socket error is logged ("DeviceWebsocket
// error: ") and passed on as a stream error; when the device closes the socket the
// stream is closed. A message larger than inputlimits::kDevicePushMessageBytes closes
// the socket; that is logged and passed on as a stream error before the close.
//
// Frames are decoded a slice of time per turn of the event loop, so a device that pushes
// faster than the page takes its frames never holds the UI thread. The socket buffers
// one megabyte, or one frame of the largest allowed size while a larger frame comes in
// (seen as no frame for 50 ms while the event loop turns); while more than a quarter of
// a million characters of text wait to be decoded it reads nothing more (the device is
// held back by the connection's flow control) until half of it is decoded, so a flood
// keeps the memory flat. Frames that came before the device closed the socket are
// decoded before the stream closes.
class DeviceWebsocket : public BaseWebsocket {
public:
    struct Options {
        std::chrono::milliseconds openTimeout {4800};
        std::chrono::milliseconds probeConnectTimeout {4800};
        std::chrono::milliseconds probeTimeout {30000};
    };

    DeviceWebsocket(Device device, std::shared_ptr<WebSocketMessageStream> stream);
    DeviceWebsocket(Device device, std::shared_ptr<WebSocketMessageStream> stream, Options options);
    ~DeviceWebsocket() override;

    QCoro::Task<> connect() override;
    void disconnect() override;

    bool isOpen() const;
    const Device& device() const { return m_device; }
    QString address() const; // "ws://<address>:<port>/ws"

    // One decoded frame to a push message, nullptr for none; throws PushFrameError.
    static WebSocketMessagePtr _parseMessage(const Json& frame);

private:
    struct PendingFrame {
        QString text;
        qsizetype binaryBytes = -1; // a binary frame (dropped when its turn comes)
    };

    QString host() const;
    int port() const;
    void listen(ClientWebSocket* socket);
    void onText(const QString& text);
    void onBinary(const QByteArray& data);
    void decodeText(const QString& text);
    void enqueue(PendingFrame frame, qint64 chars);
    void scheduleDecoding();
    // Decodes waiting frames, for at most `slice` when given; stops when a listener
    // drops the channel.
    void decodePending(std::optional<std::chrono::milliseconds> slice);

    Device m_device;
    Options m_options;
    ClientWebSocket* m_socket = nullptr;
    std::unique_ptr<QObject> m_subscription; // context of the frame listeners
    std::shared_ptr<bool> m_alive;
    quint64 m_generation = 0;
    std::deque<PendingFrame> m_pending; // frames waiting to be decoded, oldest first
    qint64 m_pendingChars = 0;
    bool m_decodingScheduled = false;
    bool m_readingPaused = false;
    qint64 m_readLimit = 0; // the socket's buffer while reading is not paused
    bool m_frameSinceCheck = false; // a frame came in since the last look for a larger one
    int m_silentChecks = 0; // looks in a row, on time, that saw no frame come in
};
