#include "device/device_websocket.h"

#include "core/async/call_scope.h"
#include "core/async/once_signal.h"
#include "core/client_web_socket.h"
#include "core/input_limits.h"
#include "core/log.h"
#include "core/outside_addresses.h"
#include "core/reply_guard.h"
#include "core/secret_mask.h"
#include "core/uncaught_error.h"
#include "device/direct_device_request.h"
#include "device/push_frame_decoder.h"

#include <nlohmann/json.hpp>

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <deque>

namespace {

// What the push socket may buffer. The WebSocket reader hands a frame on only once its
// whole payload is buffered, so a frame larger than the buffer waits until the buffer
// grows to one frame of the largest allowed size; frames of the usual size (displacement,
// status, events, most pictures) fit the smaller buffer, which is what a device that
// pushes faster than the page takes its frames keeps filled.
constexpr qint64 kPushReadBufferBytes = 1024 * 1024;
constexpr qint64 kLargeFrameReadBufferBytes = inputlimits::kDevicePushMessageBytes + 64;
// When no frame came in over two looks this far apart, while the event loop kept turning
// (a busy UI thread delays the look and proves nothing), the buffer may hold part of a
// larger frame: it grows to take it whole, and goes back to the usual size with the next
// frame.
constexpr std::chrono::milliseconds kLargeFrameCheck {25};
constexpr int kSilentChecks = 2;
// While this much text waits to be decoded the socket reads nothing more, until half of
// it is decoded.
constexpr qint64 kPendingHighChars = 256 * 1024;
constexpr qint64 kPendingLowChars = kPendingHighChars / 2;
// A buffer that is never below its limit: the socket stops reading.
constexpr qint64 kPausedReadBufferBytes = 1;
// Decoding time per turn of the event loop.
constexpr std::chrono::milliseconds kDecodeSlice {8};

struct SocketDeleter {
    void operator()(ClientWebSocket* socket) const
    {
        if (socket) {
            socket->disconnect();
            socket->abort();
            socket->deleteLater();
        }
    }
};
using OwnedSocket = std::unique_ptr<ClientWebSocket, SocketDeleter>;

// Frames (binary or text, as bytes) that arrive before the device has proven its id,
// at most inputlimits::kHeldPushFrames of them and kHeldPushBytes in all: beyond that
// the oldest go.
struct HeldFrames {
    std::deque<std::pair<bool, QByteArray>> frames;
    std::int64_t bytes = 0;
    int dropped = 0;

    void hold(bool binary, QByteArray data)
    {
        bytes += data.size();
        frames.emplace_back(binary, std::move(data));
        while (!frames.empty()
            && (frames.size() > static_cast<std::size_t>(inputlimits::kHeldPushFrames)
                || bytes > inputlimits::kHeldPushBytes)) {
            bytes -= frames.front().second.size();
            frames.pop_front();
            ++dropped;
        }
    }
};

class ChannelClosed : public DeviceCallError {
public:
    ChannelClosed()
        : DeviceCallError(QStringLiteral("DeviceWebsocket: closed while connecting"))
    {
    }
};

} // namespace

DeviceIdentityError::DeviceIdentityError(const QString& message, QString expectedId, std::optional<QString> actualId)
    : DeviceCallError(message)
    , m_expected(std::move(expectedId))
    , m_actual(std::move(actualId))
{
}

DeviceWebsocket::DeviceWebsocket(Device device, std::shared_ptr<WebSocketMessageStream> stream)
    : DeviceWebsocket(std::move(device), std::move(stream), Options {})
{
}

DeviceWebsocket::DeviceWebsocket(Device device, std::shared_ptr<WebSocketMessageStream> stream, Options options)
    : BaseWebsocket(std::move(stream))
    , m_device(std::move(device))
    , m_options(options)
    , m_alive(std::make_shared<bool>(true))
{
}

DeviceWebsocket::~DeviceWebsocket()
{
    *m_alive = false;
    disconnect();
}

QString DeviceWebsocket::host() const
{
    return m_device.ipAddress && !m_device.ipAddress->isEmpty() ? *m_device.ipAddress
                                                                : OutsideAddresses::current().deviceGatewayHost;
}

int DeviceWebsocket::port() const
{
    return static_cast<int>(m_device.port.value_or(9999));
}

QString DeviceWebsocket::address() const
{
    return QStringLiteral("ws://%1:%2/ws").arg(host()).arg(port());
}

bool DeviceWebsocket::isOpen() const
{
    return m_socket != nullptr;
}

WebSocketMessagePtr DeviceWebsocket::_parseMessage(const Json& frame)
{
    return parsePushFrame(frame);
}

QCoro::Task<> DeviceWebsocket::connect()
{
    // The opening and the identity probe belong to the caller's call scope.
    const CallScope::Ref scope = CallScope::current();
    disconnect();
    const std::shared_ptr<bool> alive = m_alive;
    const quint64 generation = m_generation;
    const QString wsAddress = address();
    const QString expectedId = m_device.deviceId;
    const QUrl probeUrl(QStringLiteral("http://%1:%2/api/attribute").arg(host()).arg(port()));
    const auto openTimeout = m_options.openTimeout;
    const auto probeConnectTimeout = m_options.probeConnectTimeout;
    const auto probeTimeout = m_options.probeTimeout;

    OwnedSocket socket(new ClientWebSocket());
    socket->setProxy(QNetworkProxy::NoProxy);
    // Bounded: past one frame of the largest size the rest waits in the connection's
    // flow control (see decodePending for how a backlog is held back). While the device
    // proves its id the frames it sends are held (and bounded) anyway.
    socket->setReadBufferSize(kLargeFrameReadBufferBytes);
    // A larger message closes the connection (code 1009) instead of being buffered.
    socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(inputlimits::kDevicePushMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(inputlimits::kDevicePushMessageBytes));
    auto socketError = std::make_shared<QString>();
    QObject::connect(socket.get(), &ClientWebSocket::errorOccurred, socket.get(),
        [socketError, s = socket.get()](QAbstractSocket::SocketError) { *socketError = s->errorString(); });
    // Frames that arrive before the device has proven its id are held, unread, and
    // handed over only when the id matches.
    // Bounded: a device that floods frames while its identity reply trickles in makes
    // the oldest held frames go, not the memory.
    auto held = std::make_shared<HeldFrames>();
    QObject::connect(socket.get(), &ClientWebSocket::textMessageReceived, socket.get(),
        [held](const QString& text) { held->hold(false, text.toUtf8()); });
    QObject::connect(socket.get(), &ClientWebSocket::binaryMessageReceived, socket.get(),
        [held](const QByteArray& data) { held->hold(true, data); });
    std::unique_ptr<OnceSignal, LaterDeleter> opening(new OnceSignal);
    OnceSignal* o = opening.get();
    QObject::connect(socket.get(), &ClientWebSocket::connected, o, [o] { o->fire(1); });
    QTimer::singleShot(openTimeout, o, [o] { o->fire(0); });
    socket->open(QUrl(wsAddress));
    QCoro::Task<int> waiting = scope.run([o] { return o->wait(); });
    const int openResult = co_await std::move(waiting);
    const bool opened = openResult == 1;
    if (!*alive || m_generation != generation) {
        throw ChannelClosed();
    }
    if (!opened) {
        if (!socketError->isEmpty()) {
            throw DeviceTransportError(DeviceTransportError::Kind::connectionFailed,
                QStringLiteral("WebSocket连接失败: ") + wsAddress + QStringLiteral(": ") + *socketError);
        }
        throw DeviceTransportError(
            DeviceTransportError::Kind::timedOut, QStringLiteral("WebSocket连接超时: ") + wsAddress);
    }

    QCoro::Task<QByteArray> probe = scope.run([&] {
        return directDeviceRequest(
            probeUrl, std::nullopt, probeConnectTimeout, probeTimeout, inputlimits::kIdentityReplyBytes);
    });
    const QByteArray body = co_await std::move(probe);
    if (!*alive || m_generation != generation) {
        throw ChannelClosed();
    }
    const std::optional<QString> actualId = reportedDeviceId(parseJsonOrDiscarded(body));
    if (!actualId) {
        throw DeviceIdentityError(QStringLiteral("验证设备id失败,为避免损坏数据,断开连接"), expectedId, std::nullopt);
    }
    if (*actualId != expectedId) {
        throw DeviceIdentityError(QStringLiteral("设备id对不上,为避免损坏数据,断开连接,期望的设备id: ") + expectedId
                + QStringLiteral(",实际连接的设备id: ") + *actualId,
            expectedId, actualId);
    }
    socket->disconnect();
    ClientWebSocket* open = socket.release();
    listen(open);
    const quint64 listening = m_generation;
    if (held->dropped > 0) {
        debugLog(QStringLiteral("DeviceWebsocket: %1 frames that arrived during the identity check were dropped "
                                "(at most %2 frames or %3 are held)")
                     .arg(held->dropped)
                     .arg(inputlimits::kHeldPushFrames)
                     .arg(ReplyGuard::sizeText(inputlimits::kHeldPushBytes)));
    }
    for (const auto& [binary, bytes] : held->frames) {
        if (!*alive || m_generation != listening) {
            co_return; // a listener closed or dropped the channel meanwhile
        }
        if (binary) {
            onBinary(bytes);
        } else {
            onText(QString::fromUtf8(bytes));
        }
    }
    if (*alive && m_generation == listening && open->state() != QAbstractSocket::ConnectedState) {
        m_stream->close(); // the device closed the socket while it was being checked
    }
}

void DeviceWebsocket::listen(ClientWebSocket* socket)
{
    m_socket = socket;
    m_subscription = std::make_unique<QObject>();
    QObject* context = m_subscription.get();
    m_readLimit = kPushReadBufferBytes;
    m_frameSinceCheck = false;
    m_silentChecks = 0;
    socket->setReadBufferSize(m_readLimit);
    auto* largeFrameCheck = new QTimer(context);
    largeFrameCheck->setInterval(kLargeFrameCheck);
    auto lastCheck = std::make_shared<QElapsedTimer>();
    lastCheck->start();
    QObject::connect(largeFrameCheck, &QTimer::timeout, context, [this, lastCheck] {
        const bool onTime = lastCheck->restart() < kLargeFrameCheck.count() * 3 / 2;
        if (m_frameSinceCheck || m_readingPaused || !onTime) {
            m_silentChecks = 0;
        } else if (++m_silentChecks >= kSilentChecks && m_readLimit < kLargeFrameReadBufferBytes && m_socket) {
            m_readLimit = kLargeFrameReadBufferBytes;
            m_socket->setReadBufferSize(m_readLimit);
        }
        m_frameSinceCheck = false;
    });
    largeFrameCheck->start();
    QObject::connect(
        socket, &ClientWebSocket::textMessageReceived, context, [this](const QString& text) { onText(text); });
    QObject::connect(
        socket, &ClientWebSocket::binaryMessageReceived, context, [this](const QByteArray& data) { onBinary(data); });
    QObject::connect(socket, &ClientWebSocket::errorOccurred, context, [this, socket](QAbstractSocket::SocketError) {
        const QString text = socket->errorString();
        debugLog(QStringLiteral("DeviceWebsocket error: ") + text);
        m_stream->addError(text);
    });
    QObject::connect(socket, &ClientWebSocket::disconnected, context, [this, socket] {
        // A listener may drop this channel: only the stream is used after the frames.
        const std::shared_ptr<WebSocketMessageStream> stream = m_stream;
        const bool tooLarge = socket->closeCode() == ClientWebSocket::kCloseCodeTooMuchData;
        decodePending(std::nullopt);
        if (tooLarge) {
            const QString text = QStringLiteral("DeviceWebsocket: a message larger than %1 closed the connection")
                                     .arg(ReplyGuard::sizeText(inputlimits::kDevicePushMessageBytes));
            debugLog(text);
            stream->addError(text);
        }
        stream->close();
    });
}

void DeviceWebsocket::onText(const QString& text)
{
    enqueue(PendingFrame {text}, text.size());
}

void DeviceWebsocket::onBinary(const QByteArray& data)
{
    enqueue(PendingFrame {QString(), data.size()}, data.size());
}

void DeviceWebsocket::enqueue(PendingFrame frame, qint64 chars)
{
    m_pendingChars += chars;
    m_pending.push_back(std::move(frame));
    m_frameSinceCheck = true;
    if (m_readLimit > kPushReadBufferBytes) {
        // The larger frame came through: back to the usual buffer.
        m_readLimit = kPushReadBufferBytes;
        if (!m_readingPaused && m_socket) {
            m_socket->setReadBufferSize(m_readLimit);
        }
    }
    if (!m_readingPaused && m_pendingChars > kPendingHighChars && m_socket) {
        m_readingPaused = true;
        m_socket->setReadBufferSize(kPausedReadBufferBytes);
    }
    scheduleDecoding();
}

void DeviceWebsocket::scheduleDecoding()
{
    if (m_decodingScheduled || !m_subscription) {
        return;
    }
    m_decodingScheduled = true;
    QTimer::singleShot(0, m_subscription.get(), [this] {
        m_decodingScheduled = false;
        decodePending(kDecodeSlice);
    });
}

void DeviceWebsocket::decodePending(std::optional<std::chrono::milliseconds> slice)
{
    const std::shared_ptr<bool> alive = m_alive;
    const quint64 generation = m_generation;
    QElapsedTimer clock;
    clock.start();
    while (!m_pending.empty()) {
        const PendingFrame frame = std::move(m_pending.front());
        m_pending.pop_front();
        if (frame.binaryBytes >= 0) {
            m_pendingChars -= frame.binaryBytes;
            reportUncaughtError(
                QStringLiteral("DeviceWebsocket: a binary frame of %1 bytes was dropped").arg(frame.binaryBytes));
        } else {
            m_pendingChars -= frame.text.size();
            decodeText(frame.text);
        }
        if (!*alive || m_generation != generation) {
            return; // a listener closed or dropped the channel
        }
        if (slice && clock.elapsed() >= slice->count()) {
            break;
        }
    }
    if (m_readingPaused && m_pendingChars <= kPendingLowChars && m_socket) {
        m_readingPaused = false;
        m_socket->setReadBufferSize(m_readLimit);
    }
    if (!m_pending.empty()) {
        scheduleDecoding();
    }
}

void DeviceWebsocket::decodeText(const QString& text)
{
    try {
        m_stream->add(decodePushFrame(text));
    } catch (const PushFrameError& e) {
        reportUncaughtError(e.text());
    }
}

void DeviceWebsocket::disconnect()
{
    ++m_generation;
    m_subscription.reset();
    m_pending.clear();
    m_pendingChars = 0;
    m_decodingScheduled = false;
    m_readingPaused = false;
    if (m_socket) {
        OwnedSocket closing(m_socket);
        m_socket = nullptr;
        // A socket the device has already dropped (this runs from its error signal too)
        // gets no close frame: writing to it would only reach a dead descriptor.
        if (closing->isValid()) {
            closing->close();
        }
    }
}
