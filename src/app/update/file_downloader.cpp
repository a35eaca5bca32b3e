/*
 * Streams a network reply into a ".part" file and moves it to the target once a series of checks
 * has passed. While the coroutine waits, signal handlers write chunks, restart the stall timer,
 * report progress and, on trouble, call one shared lambda that notes the reason and aborts the
 * reply. After the wait, a recorded failure skips the remaining checks, removes the partial file
 * and becomes a DownloadError.
 */
#include "app/update/file_downloader.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

void CancelToken::cancel(const QString& reason)
{
    if (m_cancelled) {
        return;
    }
    m_cancelled = true;
    m_reason = reason;
    emit cancelled();
}

NetworkFileDownloader::NetworkFileDownloader(qint64 maxBytes, int stallTimeoutMs, QSslConfiguration ssl)
    : m_maxBytes(maxBytes)
    , m_stallTimeoutMs(stallTimeoutMs)
    , m_ssl(std::move(ssl))
{
}

// Parameters are by value so that they live in the coroutine across the wait. The handlers also
// read members, so the downloader must outlive the task.
QCoro::Task<void> NetworkFileDownloader::download(
    QUrl url, QString path, std::shared_ptr<CancelToken> token, std::function<void(qint64, qint64)> progress)
{
    if (url.scheme().toLower() != u"https") {
        throw DownloadError("only https downloads are accepted: " + url.toDisplayString().toStdString());
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString partial = path + QStringLiteral(".part");
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw DownloadError("cannot write " + partial.toStdString() + ": " + file.errorString().toStdString());
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setSslConfiguration(m_ssl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QString failure;
    const auto fail = [&](const QString& why) {
        // Keeps the first reason, so a later call cannot replace the cause of the abort.
        if (failure.isEmpty()) {
            failure = why;
        }
        reply->abort();
    };

    QTimer stall;
    stall.setSingleShot(true);
    stall.setInterval(m_stallTimeoutMs);
    QObject::connect(&stall, &QTimer::timeout, reply, [&] { fail(QStringLiteral("the download stalled")); });
    stall.start();
    QObject::connect(token.get(), &CancelToken::cancelled, reply, [&] { fail(token->reason()); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        // Each arrival restarts the timer, so it limits silence and not the total duration.
        stall.start();
        const QByteArray chunk = reply->readAll();
        if (file.write(chunk) != chunk.size()) {
            fail(QStringLiteral("cannot write the file: ") + file.errorString());
        }
        if (file.size() > m_maxBytes) {
            fail(QStringLiteral("the download is larger than allowed"));
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        if (total > m_maxBytes) {
            fail(QStringLiteral("the download is larger than allowed"));
            return;
        }
        // Only an announced length is a total; Qt reports the bytes so far at the end of a
        // body that ends with its connection.
        const bool announced = reply->header(QNetworkRequest::ContentLengthHeader).isValid();
        if (progress && failure.isEmpty()) {
            progress(received, announced && total >= 0 ? total : -1);
        }
    });
    // A token cancelled earlier has already sent its one signal, so its state must be checked by
    // hand.
    if (token->isCancelled()) {
        fail(token->reason());
    }
    // abort() can finish the reply before this point, and waiting for a signal already sent would
    // never end.
    if (!reply->isFinished()) {
        co_await qCoro(reply, &QNetworkReply::finished);
    }
    stall.stop();
    // The handlers refer to local variables and must not run past this point; a cancel from here
    // on no longer affects the result.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    QObject::disconnect(token.get(), nullptr, reply, nullptr);
    file.write(reply->readAll());
    file.close();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (failure.isEmpty() && reply->error() != QNetworkReply::NoError) {
        failure = reply->errorString();
    }
    if (failure.isEmpty() && (status < 200 || status >= 300)) {
        failure = QStringLiteral("HTTP status %1").arg(status);
    }
    if (failure.isEmpty() && reply->url().scheme().toLower() != u"https") {
        failure = QStringLiteral("the download was redirected away from https");
    }
    // A missing header converts to 0, which skips the check. With 1000 announced and 600 on disk
    // the download fails.
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (failure.isEmpty() && announced > 0 && QFileInfo(partial).size() != announced) {
        failure = QStringLiteral("the download ended early");
    }
    reply->deleteLater();
    if (!failure.isEmpty()) {
        QFile::remove(partial);
        throw DownloadError(failure.toStdString());
    }
    // QFile::rename() does not overwrite, so the old target goes first. Doing this after the
    // checks leaves an earlier file in place when one of them fails.
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw DownloadError("cannot move the download to " + path.toStdString());
    }
}
