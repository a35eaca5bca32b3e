/*
 * Serves broken, slow or endless HTTP replies on loopback and measures how a reader copes with
 * them. Incoming bytes gather in onReadyRead() until a request is complete, then answer() picks
 * the reply from the current hostility and sends it through write(), which keeps the byte count.
 * Long replies go on from timers that the socket owns, so they end with it. readAgainst() runs one
 * read under a StallWatch, and expectBoundedFailure() checks the outcome against a pattern such as
 * guardedFailure() builds.
 */
#include "support/hostile_peer.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

#if !defined(_WIN32)
#include <sys/socket.h>
#endif

namespace testsupport {

namespace {

constexpr std::int64_t kPiece = 64 * 1024;
// Checked before a piece is added, so the queue can end up to one piece above it.
constexpr std::int64_t kMaxQueued = 1024 * 1024;

// `extra` must hold whole header lines, each with its own line end, because only the closing blank
// line is added here.
QByteArray head(int status, const QByteArray& extra)
{
    const QByteArray reason = status == 200 ? QByteArrayLiteral("OK") : QByteArrayLiteral("Internal Server Error");
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\nContent-Type: application/json\r\n" + extra
        + "\r\n";
}

QByteArray lengthHead(int status, std::int64_t length)
{
    return head(status, "Content-Length: " + QByteArray::number(static_cast<qlonglong>(length)) + "\r\n");
}

// Ends the connection with a reset rather than an orderly close.
void reset(QTcpSocket* socket)
{
#if !defined(_WIN32)
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0) {
        // Linger switched on with zero seconds makes the close send a reset. It must be set before
        // abort() closes the descriptor.
        linger option {1, 0};
        ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &option, sizeof option);
    }
#endif
    socket->abort();
}

} // namespace

const char* hostilityName(Hostility hostility)
{
    switch (hostility) {
    case Hostility::deepJson:
        return "deepJson";
    case Hostility::oversize:
        return "oversize";
    case Hostility::endlessChunked:
        return "endlessChunked";
    case Hostility::drip:
        return "drip";
    case Hostility::truncated:
        return "truncated";
    case Hostility::aborted:
        return "aborted";
    case Hostility::serverError:
        return "serverError";
    case Hostility::normal:
        return "normal";
    }
    return "?";
}

const QList<Hostility>& hostileReplies()
{
    static const QList<Hostility> list {Hostility::deepJson, Hostility::oversize, Hostility::endlessChunked,
        Hostility::drip, Hostility::truncated, Hostility::aborted};
    return list;
}

HostilePeer::HostilePeer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HostilePeer::onConnection);
}

HostilePeer::~HostilePeer()
{
    // The list is never pruned; a socket already deleted after its disconnect has left a null
    // pointer in it.
    for (const QPointer<QTcpSocket>& socket : std::as_const(m_sockets)) {
        if (socket) {
            socket->abort();
        }
    }
}

bool HostilePeer::start()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 HostilePeer::port() const
{
    return m_server.serverPort();
}

QString HostilePeer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void HostilePeer::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_sockets << socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// An unfinished request waits in the socket's own "pending" property, so it may arrive in any
// number of pieces without mixing with other connections.
void HostilePeer::onReadyRead(QTcpSocket* socket)
{
    // One request per connection read burst is enough for these readers: each request
    // is answered once its headers and announced body are in.
    QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype headerEnd = pending.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            break;
        }
        qint64 length = 0;
        // The lower-case copy is as long as the original, so the position fits both. For
        // "Content-Length: 12" the 15 characters of the name and colon are skipped and " 12" is
        // trimmed to 12; without the header the length stays 0.
        const qsizetype at = pending.left(headerEnd).toLower().indexOf("content-length:");
        if (at >= 0) {
            const qsizetype lineEnd = pending.indexOf("\r\n", at);
            length = pending.mid(at + 15, lineEnd - at - 15).trimmed().toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n": with headerEnd 60 and length 12 the request is
        // complete at 76 bytes. Bytes beyond that belong to the next request and stay for another
        // round.
        if (pending.size() < headerEnd + 4 + length) {
            break;
        }
        pending.remove(0, headerEnd + 4 + length);
        ++m_requests;
        answer(socket);
    }
    socket->setProperty("pending", pending);
}

void HostilePeer::write(QTcpSocket* socket, const QByteArray& bytes)
{
    if (socket->state() == QAbstractSocket::ConnectedState) {
        // Counts what the socket accepted, headers and chunk framing included, not what the reader
        // received. A failed write returns -1, which must not lower the total.
        m_bytesWritten += std::max<qint64>(0, socket->write(bytes));
    }
}

void HostilePeer::answer(QTcpSocket* socket)
{
    switch (hostility) {
    case Hostility::deepJson: {
        // A depth of 3 gives {"deep":[[[]]]}; the default of 100000 makes a body of 200009 bytes.
        const QByteArray deep = "{\"deep\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
        write(socket, lengthHead(200, deep.size()) + deep);
        return;
    }
    case Hostility::serverError: {
        const QByteArray error = QByteArrayLiteral("{\"msg\":\"hostile failure\"}");
        write(socket, lengthHead(500, error.size()) + error);
        return;
    }
    case Hostility::normal:
        write(socket, lengthHead(200, body.size()) + body);
        return;
    case Hostility::truncated:
        write(socket, lengthHead(200, 1000) + QByteArray(10, ' '));
        // Closes only after the queued bytes are written, so the ten spaces still go out.
        // guardedFailure() names the same 10 and 1000; change them together.
        socket->disconnectFromHost();
        return;
    case Hostility::aborted:
        // The chunk itself is whole, five bytes as announced, but the final zero-sized chunk never
        // follows, so the body stays incomplete.
        write(socket, head(200, "Transfer-Encoding: chunked\r\n") + "5\r\n[1,2,\r\n");
        socket->flush();
        // A reset can discard data still under way, so the chunk is flushed and given 50 ms first.
        // With the socket as context, the call is dropped if the socket is deleted sooner.
        QTimer::singleShot(50, socket, [socket] { reset(socket); });
        return;
    case Hostility::drip: {
        // At the default interval the announced 1000 bytes would take over a quarter of an hour,
        // so the reader's deadline has to end the wait.
        write(socket, lengthHead(200, 1000));
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket] { write(socket, " "); });
        timer->start(dripInterval);
        return;
    }
    case Hostility::oversize:
    case Hostility::endlessChunked: {
        const bool chunked = hostility == Hostility::endlessChunked;
        write(socket, chunked ? head(200, "Transfer-Encoding: chunked\r\n") : lengthHead(200, oversizeBytes));
        // The body goes out as the socket drains, never more than a megabyte queued.
        auto left = std::make_shared<std::int64_t>(chunked ? -1 : oversizeBytes);
        auto* timer = new QTimer(socket);
        // `left` is shared because the ticks outlive this call. It starts at -1 for the chunked
        // reply and only positive values are lowered, so that one never reaches 0; the default 8
        // MiB is used up after 128 pieces.
        connect(timer, &QTimer::timeout, socket, [this, socket, left, chunked, timer] {
            if (socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            while (*left != 0 && socket->bytesToWrite() < kMaxQueued) {
                const std::int64_t n = *left < 0 ? kPiece : std::min(kPiece, *left);
                const QByteArray piece(static_cast<qsizetype>(n), '1');
                // Chunk sizes are hexadecimal: a piece of 65536 bytes is announced as "10000".
                write(socket, chunked ? QByteArray::number(n, 16) + "\r\n" + piece + "\r\n" : piece);
                if (*left > 0) {
                    *left -= n;
                }
            }
            if (*left == 0) {
                timer->stop();
            }
        });
        timer->start(1);
        return;
    }
    }
}

ThreadedHostilePeer::ThreadedHostilePeer(Hostility hostility)
    : m_hostility(hostility)
{
}

ThreadedHostilePeer::~ThreadedHostilePeer()
{
    // Without start() there is no context and no running thread. Otherwise the peer is deleted in
    // its own thread while that loop still runs, and the context goes only after the thread has
    // ended. A blocking call from m_thread itself would deadlock.
    if (m_context) {
        QMetaObject::invokeMethod(
            m_context, [this] { delete m_peer; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }
}

bool ThreadedHostilePeer::start()
{
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    bool listening = false;
    // The context lives in m_thread, so the peer and its server are created there. Blocking keeps
    // the reference to `listening` valid and has m_url set before the caller can read it.
    QMetaObject::invokeMethod(
        m_context,
        [this, &listening] {
            m_peer = new HostilePeer;
            m_peer->hostility = m_hostility;
            listening = m_peer->start();
            m_url = m_peer->url();
        },
        Qt::BlockingQueuedConnection);
    return listening;
}

int ThreadedHostilePeer::requests() const
{
    return m_peer ? m_peer->requests() : 0;
}

std::int64_t ThreadedHostilePeer::bytesWritten() const
{
    return m_peer ? m_peer->bytesWritten() : 0;
}

StallWatch::StallWatch()
    : m_last(std::chrono::steady_clock::now())
{
    // A blocked loop delays the tick, so the gap between two ticks shows the stall: 300 ms of
    // blocking gives a gap of about 300 ms. An idle loop still shows about 10 ms.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const auto now = std::chrono::steady_clock::now();
        m_longest = std::max(m_longest, std::chrono::duration_cast<std::chrono::milliseconds>(now - m_last));
        m_last = now;
    });
    m_timer.start(10);
}

// Includes the gap still open: if a read blocks for 2 s and no tick has come since, m_longest
// knows nothing of it but sinceLast is about 2000 ms.
std::chrono::milliseconds StallWatch::longest() const
{
    const auto sinceLast
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_last);
    return std::max(m_longest, sinceLast);
}

HostileOutcome readAgainst(HostilePeer& peer, Hostility hostility, const std::function<QString()>& read)
{
    peer.hostility = hostility;
    // The peer's counter runs over its whole life, so only the difference belongs to this read.
    const std::int64_t writtenBefore = peer.bytesWritten();
    StallWatch stalls;
    const auto start = std::chrono::steady_clock::now();
    HostileOutcome outcome;
    outcome.hostility = hostility;
    outcome.failure = read();
    outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    outcome.longestStall = stalls.longest();
    outcome.bytesWritten = peer.bytesWritten() - writtenBefore;
    return outcome;
}

void expectBoundedFailure(
    const HostileOutcome& outcome, const QString& pattern, std::chrono::milliseconds deadline, std::int64_t maxBytes)
{
    EXPECT_TRUE(outcome.failure.contains(QRegularExpression(pattern))) << outcome.failure.toStdString();
    EXPECT_LT(outcome.elapsed, deadline + std::chrono::seconds(3));
    EXPECT_LT(outcome.longestStall, std::chrono::seconds(1));
    if (outcome.hostility != Hostility::endlessChunked) {
        EXPECT_LT(outcome.bytesWritten, maxBytes);
    }
}

QString guardedFailure(Hostility hostility, const QString& peer, const QString& cap, std::chrono::milliseconds deadline)
{
    switch (hostility) {
    case Hostility::deepJson:
        return QStringLiteral("nested deeper than 256 levels");
    case Hostility::oversize:
    case Hostility::endlessChunked:
        // Both arguments are filled in at once, so a "%2" inside `peer` would not be replaced.
        // "the device" and "4 MB" give "The reply from the device is larger than 4 MB".
        return QStringLiteral("The reply from %1 is larger than %2").arg(peer, cap);
    case Hostility::drip:
        return QStringLiteral("No complete reply from %1 within %2 ms").arg(peer).arg(deadline.count());
    case Hostility::truncated:
        return QStringLiteral("The reply from %1 (was cut off|ended after 10 of 1000 announced bytes)").arg(peer);
    case Hostility::aborted:
        return QStringLiteral("The reply from %1 was cut off").arg(peer);
    case Hostility::serverError:
    case Hostility::normal:
        break;
    }
    // For replies that should succeed; a real failure text does not match it.
    return QStringLiteral("<no failure expected>");
}

} // namespace testsupport
