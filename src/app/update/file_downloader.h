#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSslConfiguration>
#include <QUrl>

#include <functional>
#include <memory>
#include <stdexcept>

// Cancels a running download; the reason reaches the download's failure.
class CancelToken : public QObject {
    Q_OBJECT
public:
    void cancel(const QString& reason);
    bool isCancelled() const { return m_cancelled; }
    QString reason() const { return m_reason; }

signals:
    void cancelled();

private:
    bool m_cancelled = false;
    QString m_reason;
};

class DownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Downloads a file with progress (received, total; total is -1 when the size is not
// announced). Throws DownloadError on any failure, cancellation included; a failed
// download leaves no file behind.
class FileDownloader {
public:
    virtual ~FileDownloader() = default;
    virtual QCoro::Task<void> download(
        QUrl url, QString path, std::shared_ptr<CancelToken> token, std::function<void(qint64, qint64)> progress)
        = 0;
};

// The product's downloader: https only (a redirect to anything else fails), a size cap, a
// stall time-out; the file is written beside its target and renamed when complete.
class NetworkFileDownloader : public FileDownloader {
public:
    NetworkFileDownloader(
        qint64 maxBytes, int stallTimeoutMs, QSslConfiguration ssl = QSslConfiguration::defaultConfiguration());

    QCoro::Task<void> download(QUrl url, QString path, std::shared_ptr<CancelToken> token,
        std::function<void(qint64, qint64)> progress) override;

private:
    qint64 m_maxBytes;
    int m_stallTimeoutMs;
    QSslConfiguration m_ssl;
};
