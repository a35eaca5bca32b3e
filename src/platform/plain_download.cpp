/*
 * Fetches one URL into memory while enforcing a size limit and a stall time-out.
 * downloadWithLimits checks the address, starts the GET, attaches watchReply and suspends until
 * the reply finishes. The watcher can end the transfer early, and it records why in a shared
 * Watch. finishDownload then turns the finished reply, together with that reason, into either the
 * body or a ThingsboardError.
 */
#include "platform/plain_download.h"

#include "core/async/call_scope.h"
#include "core/async/waits.h"
#include "core/reply_guard.h"

#include "platform/thingsboard_error.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace brenmor_client {

namespace {

enum class Abort { none, tooLarge, stalled };

// Shared by the signal handlers and the waiting coroutine, so the reason can still be read after
// the reply and its handlers are gone.
struct Watch {
    Abort reason = Abort::none;
};

QString megabytes(qint64 bytes)
{
    // Only whole multiples are shown in MB, so the text is never rounded: 209715200 gives "200
    // MB", while 1500000 gives "1500000 bytes".
    if (bytes % (1024 * 1024) == 0) {
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Aborts the reply when its body grows (or is declared) beyond the limit, or when
// nothing arrives for the stall time-out. Lives as a child of the reply.
void watchReply(QNetworkReply* reply, const DownloadLimits& limits, std::shared_ptr<Watch> watch)
{
    auto* stall = new QTimer(reply);
    stall->setSingleShot(true);
    // The handlers get copies because they can run after the reference to limits has ended.
    const qint64 maxBytes = limits.maxBytes;
    const auto onProgress = limits.onProgress;
    const auto abortFor = [reply, watch](Abort reason) {
        // The first reason wins. It is stored before abort(), because abort() emits finished and
        // the code that reads the reason may run from there.
        if (watch->reason == Abort::none) {
            watch->reason = reason;
            reply->abort();
        }
    };
    QObject::connect(stall, &QTimer::timeout, reply, [abortFor] { abortFor(Abort::stalled); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stall, maxBytes, abortFor] {
        stall->start();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A declared length over the limit ends the transfer before the body is read. The test is
        // strict, so a body of exactly maxBytes is accepted.
        if (length.isValid() && length.toLongLong() > maxBytes) {
            abortFor(Abort::tooLarge);
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
        [stall, maxBytes, abortFor, onProgress](qint64 received, qint64 total) {
            stall->start();
            if (received > maxBytes) {
                abortFor(Abort::tooLarge);
            } else if (onProgress) {
                onProgress(received, total);
            }
        });
    // A timer left running could still fire on a completed reply and mark it as stalled.
    QObject::connect(reply, &QNetworkReply::finished, stall, &QTimer::stop);
    // This start also sets the interval that the start() calls without an argument reuse, and it
    // covers the wait for the first headers.
    stall->start(limits.stallTimeout);
}

QByteArray finishDownload(QPointer<QNetworkReply> reply, const DownloadLimits& limits, Abort reason)
{
    if (!reply) {
        throw ThingsboardError(QStringLiteral("The download was cancelled"), ThingsBoardErrorCode::general);
    }
    // From here on, each way out, by return or by throw, schedules the reply for deletion.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply.data(), [](QNetworkReply* r) { r->deleteLater(); });
    // The abort reasons come before the status, since an aborted reply may already carry a 200
    // from its headers.
    if (reason == Abort::tooLarge) {
        throw ThingsboardError(QStringLiteral("The download is larger than %1").arg(megabytes(limits.maxBytes)),
            ThingsBoardErrorCode::general);
    }
    if (reason == Abort::stalled) {
        throw ThingsboardError(
            QStringLiteral("The download stalled: nothing arrived for %1 ms").arg(limits.stallTimeout.count()),
            ThingsBoardErrorCode::general);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer came, for example because the connection failed.
    if (!status.isValid()) {
        throw ThingsboardError(
            QStringLiteral("Unable to download: ") + reply->errorString(), ThingsBoardErrorCode::general);
    }
    const int code = status.toInt();
    if (code < 200 || code > 299) {
        const QString text = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        // The outer trim drops the trailing space when there is no reason phrase: "Download
        // failed: 404".
        throw ThingsboardError(QStringLiteral("Download failed: %1 %2").arg(code).arg(text).trimmed(),
            errorCodeFromHttpStatus(code), code);
    }
    if (const std::optional<QString> cutOff = replyCutOffText(reply, QStringLiteral("the download server"))) {
        throw ThingsboardError(*cutOff, ThingsBoardErrorCode::general);
    }
    const QByteArray body = reply->readAll();
    if (body.size() > limits.maxBytes) {
        throw ThingsboardError(QStringLiteral("The download is larger than %1").arg(megabytes(limits.maxBytes)),
            ThingsBoardErrorCode::general);
    }
    return body;
}

} // namespace

QCoro::Task<QByteArray> downloadWithLimits(QNetworkAccessManager* network, QString url, DownloadLimits limits)
{
    const QUrl target(url, QUrl::StrictMode);
    // The scheme is lowered before the lookup, so allowedSchemes must hold lower-case names.
    if (!target.isValid() || target.host().isEmpty() || !limits.allowedSchemes.contains(target.scheme().toLower())) {
        throw ThingsboardError(QStringLiteral("Download refused: the address must be %1")
                                   .arg(limits.allowedSchemes.join(QStringLiteral(" or "))),
            ThingsBoardErrorCode::invalidArguments);
    }
    // Nothing is sent for a caller that has closed.
    CallScope::current().throwIfEnded();
    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network->get(request);
    auto watch = std::make_shared<Watch>();
    watchReply(reply, limits, watch);
    // Becomes null if the reply is destroyed during the wait, which finishDownload reports as a
    // cancelled download.
    QPointer<QNetworkReply> guard(reply);
    QCoro::Task<> finished = replyFinished(reply);
    try {
        co_await std::move(finished);
    } catch (const CallCancelled&) {
        if (guard) {
            guard->deleteLater();
        }
        throw;
    }
    co_return finishDownload(guard, limits, watch->reason);
}

} // namespace brenmor_client
