#pragma once

#include "app/update/version_infos.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class CancelToken;
class FileDownloader;
class SignatureVerifier;
class ProcessStarter;

// The download dialog's rules: states, progress and speed, stop, and what follows a
// download. Messages for the snack bar come out of `message`.
class UpdateDialogModel : public QObject {
    Q_OBJECT
public:
    struct Deps {
        FileDownloader* downloader = nullptr;
        SignatureVerifier* verifier = nullptr;
        ProcessStarter* starter = nullptr;
        QString publisher;
        std::function<QString()> installerDir; // the application-support folder
        std::function<bool(const QUrl&)> openUrl; // the external browser
        std::function<void(int)> exitProcess;
        std::function<qint64()> nowMs;
    };

    UpdateDialogModel(VersionInfo info, Deps deps, QObject* parent = nullptr);

    const VersionInfo& info() const { return m_info; }
    bool downloading() const { return m_downloading; }
    qint64 received() const { return m_received; }
    qint64 total() const { return m_total; }
    QString speedText() const { return m_speed; }
    int percentage() const { return downloadPercentage(m_received, m_total); }

    // Whether the dialog is still on screen (messages are shown only then).
    void setShown(bool shown) { m_shown = shown; }
    bool shown() const { return m_shown; }

    QCoro::Task<void> update();
    void stopDownload();
    void openInBrowser();
    // The progress handler of a download.
    void onProgress(qint64 received, qint64 total);

signals:
    void changed();
    void message(const QString& text);

private:
    void say(const QString& text);

    VersionInfo m_info;
    Deps m_deps;
    bool m_shown = true;
    bool m_downloading = false;
    qint64 m_received = 0;
    qint64 m_total = 0;
    QString m_speed;
    std::shared_ptr<CancelToken> m_token;
    qint64 m_sampleBytes = 0;
    qint64 m_sampleTime = 0;
};
