#pragma once

#include "core/input_limits.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class QNetworkReply;

// For a finished reply whose status line arrived: why it is not whole, when it is not
// (it ended with a network error, or its body fell short of its announced length);
// nothing otherwise. The body is not read.
std::optional<QString> replyCutOffText(QNetworkReply* reply, const QString& peer);

// The limits of one HTTP exchange: the largest body its reader takes and the deadline
// for the whole reply (not for silence: a peer that sends a byte now and then is cut
// off at the deadline all the same).
struct ReplyLimits {
    std::int64_t maxBytes = inputlimits::kDeviceReplyBytes;
    std::chrono::milliseconds deadline = inputlimits::kReplyDeadline;
    // Who answers, for the texts: "the device", "the platform", ...
    QString peer = QStringLiteral("the peer");
};

// How a guarded exchange ended.
struct ReplyOutcome {
    enum class Kind {
        complete, // a whole reply arrived (whatever its status)
        noReply, // no status line arrived: refused, unreachable, reset
        timedOut, // not complete at the deadline
        tooLarge, // the body was announced or received beyond the cap
        cutOff, // the reply began but ended with an error or short of its announced length
    };
    Kind kind = Kind::complete;
    // Empty for a complete reply; otherwise what went wrong, in one sentence
    // ("No complete reply from the device within 30 s").
    QString text;
    // The HTTP status when a status line arrived.
    std::optional<int> status;

    bool complete() const { return kind == Kind::complete; }
};

// Watches one reply from the moment it was sent: aborts it at the deadline, and as soon
// as its announced (Content-Length) or received body exceeds the cap, so that a peer can
// neither hold the caller for ever nor make the client buffer more than the cap. The
// reply's read buffer is limited to the cap and 256 KB more, so that the cap holds while
// this thread is too busy to look. Create it right after
// sending, keep it until the reply has finished, then ask outcome().
// A reply that had begun and then ended with a network error, whose body fell short of
// its announced length, or whose JSON body without announced length (chunked, or up to
// the end of the connection) stops inside an array, object or string, is cut off, never
// a complete reply: the network client ends such a reply without an error when the
// connection drops while the body is read.
class ReplyGuard {
public:
    ReplyGuard(QNetworkReply* reply, ReplyLimits limits);
    ~ReplyGuard();

    ReplyGuard(const ReplyGuard&) = delete;
    ReplyGuard& operator=(const ReplyGuard&) = delete;

    // After the reply finished; the first call reads the body from the reply.
    ReplyOutcome outcome();
    // After the reply finished: the whole body (empty unless the outcome is complete).
    QByteArray takeBody();

    const ReplyLimits& limits() const;

    // "30 s", "300 ms"; "4 MB", "64 KB", "100 bytes".
    static QString durationText(std::chrono::milliseconds duration);
    static QString sizeText(std::int64_t bytes);

private:
    ReplyOutcome classify();

    struct State;
    std::shared_ptr<State> m_state;
};
