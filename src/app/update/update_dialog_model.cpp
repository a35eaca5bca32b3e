/*
 * Drives an update: download the installer, start it and exit the process, with opening the link
 * in a browser as the other way. update() is a coroutine whose member state stopDownload() can
 * change while it waits, so it keeps its own token and compares it with m_token afterwards.
 * Outside services come in through m_deps, and results go out through the changed() and message()
 * signals.
 */
#include "app/update/update_dialog_model.h"

#include "app/l10n/app_l10n.h"
#include "app/update/file_downloader.h"
#include "app/update/installer_launcher.h"
#include "core/log.h"

#include <QDateTime>

UpdateDialogModel::UpdateDialogModel(VersionInfo info, Deps deps, QObject* parent)
    : QObject(parent)
    , m_info(std::move(info))
    , m_deps(std::move(deps))
{
    if (!m_deps.nowMs) {
        m_deps.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
}

void UpdateDialogModel::say(const QString& text)
{
    if (m_shown) {
        emit message(text);
    }
}

void UpdateDialogModel::onProgress(qint64 received, qint64 total)
{
    // Without a known total the call returns before sampling, so neither speed nor byte counts
    // move.
    if (total == -1) {
        return;
    }
    const qint64 now = m_deps.nowMs();
    const qint64 elapsed = now - m_sampleTime;
    // Speed is averaged over at least a second and stays as it was in between: 512000 bytes in
    // 2000 ms gives 512000 / 1024 / 2, shown as 250.0 KB/s.
    if (elapsed >= 1000) {
        const double kbPerSecond = static_cast<double>(received - m_sampleBytes) / 1024.0 / (elapsed / 1000.0);
        m_speed = QString::number(kbPerSecond, 'f', 1) + QStringLiteral(" KB/s");
        m_sampleBytes = received;
        m_sampleTime = now;
    }
    m_received = received;
    m_total = total;
    debugLog(QStringLiteral("下载进度: %1% (%2/%3)")
                 .arg(downloadPercentage(received, total))
                 .arg(formatByteSize(received), formatByteSize(total)));
    emit changed();
}

QCoro::Task<void> UpdateDialogModel::update()
{
    // The model can be destroyed during the wait, so members may be touched afterwards just when
    // this pointer is still set.
    QPointer<UpdateDialogModel> self(this);
    try {
        auto token = std::make_shared<CancelToken>();
        m_token = token;
        m_downloading = true;
        m_received = 0;
        m_total = 0;
        m_speed.clear();
        m_sampleBytes = 0;
        m_sampleTime = m_deps.nowMs();
        emit changed();

        const QString path = m_deps.installerDir() + u'/' + installerFileName(m_info.latestVersionName);
        std::optional<QString> downloaded;
        try {
            // Made in a statement of its own: GCC 12 destroys a capturing lambda
            // written inside a co_await expression twice.
            auto onProgress = [self](qint64 r, qint64 t) {
                if (self) {
                    self->onProgress(r, t);
                }
            };
            auto download = m_deps.downloader->download(
                QUrl(m_info.latestUrl.value_or(QString())), path, token, std::move(onProgress));
            co_await std::move(download);
            debugLog(QStringLiteral("文件下载完成: ") + path);
            downloaded = path;
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("下载文件失败: ") + QString::fromUtf8(e.what()));
        }
        if (!self) {
            co_return;
        }
        const bool stoppedByUser = token->isCancelled();
        // stopDownload() has already cleared m_token, and a newer update() would have put its own
        // there; in both cases the members are no longer this run's to reset.
        if (m_token == token) {
            m_downloading = false;
            m_token.reset();
            emit changed();
        }
        if (downloaded) {
            say(AppL10n::current().downloadCompleteLaunching());
            if (startInstaller(*downloaded, m_deps.publisher, *m_deps.verifier, *m_deps.starter)) {
                m_deps.exitProcess(0);
            } else {
                say(AppL10n::current().failedToLaunchInstaller());
            }
        } else if (!stoppedByUser) {
            // A user's stop was already announced by stopDownload(), so just other failures are
            // reported here.
            say(AppL10n::current().downloadFailedTryLater());
        }
    } catch (const std::exception& e) {
        if (!self) {
            co_return;
        }
        m_downloading = false;
        m_token.reset();
        emit changed();
        say(AppL10n::current().updateFailed(QString::fromUtf8(e.what())));
    }
}

void UpdateDialogModel::stopDownload()
{
    // Cancelling comes before the reset below, while m_token still leads to the token that the
    // running update() shares.
    if (m_token) {
        m_token->cancel(QStringLiteral("用户取消下载"));
    }
    m_downloading = false;
    m_received = 0;
    m_total = 0;
    m_speed.clear();
    m_token.reset();
    emit changed();
    say(AppL10n::current().downloadCanceled());
}

void UpdateDialogModel::openInBrowser()
{
    bool opened = false;
    try {
        // An unset openUrl counts as not opened, as does one that throws.
        opened = m_deps.openUrl && m_deps.openUrl(QUrl(m_info.latestUrl.value_or(QString())));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("打开链接失败: ") + QString::fromUtf8(e.what()));
    }
    if (!opened) {
        say(AppL10n::current().failedToOpenLink());
    }
}
