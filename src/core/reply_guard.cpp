#include "core/reply_guard.h"

#include "core/json.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <limits>
#include <utility>

namespace {

enum class Stop { none, deadline, tooLarge };

// How far beyond the size cap a reply's read buffer reaches: two of the network
// thread's largest blocks.
constexpr qint64 kReadBufferMargin = 256 * 1024;

// Errors that say the transfer broke (as opposed to errors that only restate an HTTP
// status of a reply that arrived whole).
bool isTransportError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return (code > 0 && code < 200) || error == QNetworkReply::ProtocolFailure;
}

} // namespace

struct ReplyGuard::State {
    QPointer<QNetworkReply> reply;
    ReplyLimits limits;
    Stop stop = Stop::none;
    std::optional<ReplyOutcome> outcome;
    QByteArray body;

    void abortFor(Stop reason)
    {
        if (stop == Stop::none && reply && reply->isRunning()) {
            stop = reason;
            reply->abort();
        }
    }

    void checkSize()
    {
        if (!reply) {
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((length.isValid() && length.toLongLong() > limits.maxBytes) || reply->bytesAvailable() > limits.maxBytes) {
            abortFor(Stop::tooLarge);
        }
    }
};

ReplyGuard::ReplyGuard(QNetworkReply* reply, ReplyLimits limits)
    : m_state(std::make_shared<State>())
{
    m_state->reply = reply;
    m_state->limits = std::move(limits);
    // The size is checked when this thread looks; meanwhile the network thread would
    // read on for as long as the peer sends. With a read buffer a little beyond the
    // cap, it stops taking the body from the connection once the cap is passed, and
    // the peer waits, however long this thread is busy. (The network thread hands the
    // body over in blocks of up to 128 KB and holds back a block that would overflow the
    // buffer: the margin makes sure that a body beyond the cap still shows as one.)
    //
    // The network thread learns the size only by a signal that the reply connects when
    // it hands the request over to that thread: at once for a request without a body,
    // in this thread's next turn for one with a body. So the size is set now and again
    // right after that hand-over (the hand-over was queued first, and no byte of the
    // reply comes before it), and once more when the headers arrive.
    if (m_state->limits.maxBytes > 0
        && m_state->limits.maxBytes < std::numeric_limits<qint64>::max() - kReadBufferMargin) {
        const qint64 bufferSize = m_state->limits.maxBytes + kReadBufferMargin;
        reply->setReadBufferSize(bufferSize);
        QMetaObject::invokeMethod(
            reply, [reply, bufferSize] { reply->setReadBufferSize(bufferSize); }, Qt::QueuedConnection);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
            [reply, bufferSize] { reply->setReadBufferSize(bufferSize); });
    }
    const std::shared_ptr<State> state = m_state;
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [state] { state->abortFor(Stop::deadline); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [state] { state->checkSize(); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [state] { state->checkSize(); });
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(m_state->limits.deadline);
}

ReplyGuard::~ReplyGuard() = default;

const ReplyLimits& ReplyGuard::limits() const
{
    return m_state->limits;
}

QString ReplyGuard::durationText(std::chrono::milliseconds duration)
{
    const auto ms = duration.count();
    if (ms >= 1000 && ms % 1000 == 0) {
        return QStringLiteral("%1 s").arg(ms / 1000);
    }
    return QStringLiteral("%1 ms").arg(ms);
}

QString ReplyGuard::sizeText(std::int64_t bytes)
{
    if (bytes >= inputlimits::kMiB && bytes % inputlimits::kMiB == 0) {
        return QStringLiteral("%1 MB").arg(bytes / inputlimits::kMiB);
    }
    if (bytes >= inputlimits::kKiB && bytes % inputlimits::kKiB == 0) {
        return QStringLiteral("%1 KB").arg(bytes / inputlimits::kKiB);
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

ReplyOutcome ReplyGuard::outcome()
{
    if (!m_state->outcome) {
        m_state->outcome = classify();
    }
    return *m_state->outcome;
}

ReplyOutcome ReplyGuard::classify()
{
    State& s = *m_state;
    const QString& peer = s.limits.peer;
    ReplyOutcome out;
    if (!s.reply) {
        out.kind = ReplyOutcome::Kind::noReply;
        out.text = QStringLiteral("The request to %1 was cancelled").arg(peer);
        return out;
    }
    const QVariant status = s.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        out.status = status.toInt();
    }
    switch (s.stop) {
    case Stop::deadline:
        out.kind = ReplyOutcome::Kind::timedOut;
        out.text = QStringLiteral("No complete reply from %1 within %2").arg(peer, durationText(s.limits.deadline));
        return out;
    case Stop::tooLarge:
        out.kind = ReplyOutcome::Kind::tooLarge;
        out.text = QStringLiteral("The reply from %1 is larger than %2").arg(peer, sizeText(s.limits.maxBytes));
        return out;
    case Stop::none:
        break;
    }
    if (!out.status) {
        out.kind = ReplyOutcome::Kind::noReply;
        out.text = s.reply->errorString();
        return out;
    }
    if (std::optional<QString> cutOff = replyCutOffText(s.reply, peer)) {
        out.kind = ReplyOutcome::Kind::cutOff;
        out.text = *cutOff;
        return out;
    }
    s.body = s.reply->readAll();
    const bool framed = s.reply->header(QNetworkRequest::ContentLengthHeader).isValid();
    const bool json
        = s.reply->header(QNetworkRequest::ContentTypeHeader).toString().contains(u"json", Qt::CaseInsensitive);
    if (!framed && json && jsonEndsUnfinished(s.body.constData(), s.body.constData() + s.body.size())) {
        s.body.clear();
        out.kind = ReplyOutcome::Kind::cutOff;
        out.text = QStringLiteral("The reply from %1 was cut off: its JSON ends unfinished").arg(peer);
    }
    return out;
}

std::optional<QString> replyCutOffText(QNetworkReply* reply, const QString& peer)
{
    if (isTransportError(reply->error())) {
        return QStringLiteral("The reply from %1 was cut off: %2").arg(peer, reply->errorString());
    }
    // A body shorter than announced (a peer that closed early without an error).
    // Only where the body arrives as sent: a compressed body is counted after decoding.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (length.isValid() && (encoding.isEmpty() || encoding == "identity")
        && reply->bytesAvailable() < length.toLongLong()) {
        return QStringLiteral("The reply from %1 ended after %2 of %3 announced bytes")
            .arg(peer)
            .arg(reply->bytesAvailable())
            .arg(length.toLongLong());
    }
    return std::nullopt;
}

QByteArray ReplyGuard::takeBody()
{
    if (!outcome().complete()) {
        return QByteArray();
    }
    return std::exchange(m_state->body, QByteArray());
}
