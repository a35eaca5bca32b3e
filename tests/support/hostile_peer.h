#pragma once

// A peer on loopback that answers every HTTP request the way an attacker or a broken
// device would. One server for every reader under test: switch its behaviour, point
// the reader at url(), and check that the reader fails with its text, within its
// deadline and its size cap.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

class QTcpSocket;

namespace testsupport {

enum class Hostility {
    // HTTP 200, a JSON body with `depth` nested arrays ({"deep": [[[...]]]}), with its
    // length.
    deepJson,
    // HTTP 200, a JSON body of `oversizeBytes` announced by Content-Length.
    oversize,
    // HTTP 200, chunked, a chunk of 64 KiB every millisecond for ever.
    endlessChunked,
    // Status line and headers at once (Content-Length 1000), then one body byte per
    // `dripInterval`.
    drip,
    // Content-Length 1000, ten bytes, then the connection closes.
    truncated,
    // Chunked, one chunk, then the connection is reset.
    aborted,
    // HTTP 500 with a JSON body {"msg": "hostile failure"}.
    serverError,
    // HTTP 200 with `body` (JSON), as a well-behaved peer.
    normal,
};

const char* hostilityName(Hostility hostility);

// The ways a reply can go wrong, in the order of Hostility (without serverError and
// normal): the rows of the readers' tables.
const QList<Hostility>& hostileReplies();

class HostilePeer : public QObject {
    Q_OBJECT
public:
    explicit HostilePeer(QObject* parent = nullptr);
    ~HostilePeer() override;

    // Listens on 127.0.0.1 (a free port); false when it cannot.
    bool start();
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString url() const;

    Hostility hostility = Hostility::normal;
    int depth = 100000;
    std::int64_t oversizeBytes = 8 * 1024 * 1024;
    std::chrono::milliseconds dripInterval {1000};
    QByteArray body = QByteArrayLiteral("{}");

    // Requests read so far (any path), and body bytes written in all: a reader that
    // stops a hostile reply in time keeps the second close to its cap.
    // Both may be read from another thread than the peer's.
    int requests() const { return m_requests; }
    std::int64_t bytesWritten() const { return m_bytesWritten; }

private:
    void onConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket);
    void write(QTcpSocket* socket, const QByteArray& bytes);

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    std::atomic<int> m_requests = 0;
    std::atomic<std::int64_t> m_bytesWritten = 0;
};

// A hostile peer that answers from a thread of its own, so that it goes on sending
// while the thread under test is kept from its event loop.
class ThreadedHostilePeer {
public:
    explicit ThreadedHostilePeer(Hostility hostility);
    ~ThreadedHostilePeer();

    ThreadedHostilePeer(const ThreadedHostilePeer&) = delete;
    ThreadedHostilePeer& operator=(const ThreadedHostilePeer&) = delete;

    // Listens on 127.0.0.1 (a free port); false when it cannot.
    bool start();
    QString url() const { return m_url; }
    int requests() const;
    std::int64_t bytesWritten() const;

private:
    Hostility m_hostility;
    QThread m_thread;
    QObject* m_context = nullptr; // lives in m_thread
    HostilePeer* m_peer = nullptr; // made, used and deleted in m_thread
    QString m_url;
};

// What a reader did with one hostile reply: the text it failed with, how long it took,
// how long it kept the event loop from running, and how much of the body the peer got
// to send meanwhile.
struct HostileOutcome {
    Hostility hostility = Hostility::normal;
    QString failure;
    std::chrono::milliseconds elapsed {0};
    std::chrono::milliseconds longestStall {0};
    std::int64_t bytesWritten = 0;
};

// Switches the peer to `hostility` and runs `read`, which answers the failure's text.
HostileOutcome readAgainst(HostilePeer& peer, Hostility hostility, const std::function<QString()>& read);

// A regular expression for the text a reader built on the reply guard fails with:
// `peer` as the guard names it ("the device"), its size cap ("4 MB") and deadline.
QString guardedFailure(
    Hostility hostility, const QString& peer, const QString& cap, std::chrono::milliseconds deadline);

// The checks of one reader's row: the failure matches `pattern` (a regular expression),
// it came within the deadline (with 3 s to spare), the event loop never stalled for a
// second, and the peer sent less than `maxBytes` meanwhile. The endless chunked reply
// is not counted here: besides the cap, the two ends of a loopback connection buffer
// up to tens of megabytes, as much as the kernel lets them grow; its cap shows in the
// failure's text, and a test of its own counts it against the cap and those buffers
// while the reader's thread is kept busy.
void expectBoundedFailure(
    const HostileOutcome& outcome, const QString& pattern, std::chrono::milliseconds deadline, std::int64_t maxBytes);

// Measures how long the event loop was kept from running while it lives: a reader
// that blocks the UI thread shows as a long stall.
class StallWatch : public QObject {
public:
    StallWatch();
    std::chrono::milliseconds longest() const;

private:
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_last;
    std::chrono::milliseconds m_longest {0};
};

} // namespace testsupport
