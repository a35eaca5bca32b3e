#include "core/reply_guard.h"

#include "core/json.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

enum class Stop { none, deadline, tooLarge };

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
