/*
 * Turns the chosen targets and date range into a start command for the engine, then redraws the
 * page from the progress messages that come back. startSync first resolves the device's address
 * through baseUrl, which may wait for the database, and only then sends the command; pauseSync
 * sends a stop. Neither switches the page between settings and progress: that happens when
 * onProgress stores a message and render reads it. The engine's stream is therefore the one source
 * of the job state shown here.
 */
#include "ui/measurement/measurement_sync.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/error_text.h"
#include "core/folders.h"
#include "core/log.h"
#include "engine/engine_bridge.h"
#include "kit/kit_button.h"
#include "kit/kit_toast.h"
#include "state/device_session.h"
#include "state/web_socket_bloc.h"
#include "state/wy_device_bloc.h"
#include "storage/database_worker.h"
#include "storage/wy_device_repository.h"
#include "ui/measurement/logic/record_rules.h"
#include "ui/measurement/measurement_widgets.h"
#include "ui/measurement/record_selectors.h"

#include <QPointer>

#include <algorithm>
#include <exception>

// The base class is constructed first and reads `scope` by reference, so the move into m_scope has
// to come after it.
MeasurementSync::MeasurementSync(DeviceScope scope, SyncCommandSender send, QWidget* parent)
    : RecordJobPage(scope, parent)
    , m_scope(std::move(scope))
    , m_send(std::move(send))
{
    setObjectName(QStringLiteral("measurementSync"));
    // With no sender given, commands go straight to the engine; m_send is callable from here on
    // and is used below without a check.
    if (!m_send) {
        m_send = [](const SyncCommand& command) { command.sendSignalToZolt(); };
    }
    // The coroutine starts at once and runs on after its Task object is dropped, so nothing here
    // waits for it. startSync itself must cope with the page closing meanwhile.
    connect(actionButton(), &QPushButton::clicked, this, [this] {
        QCoro::Task<> starting = startSync();
        Q_UNUSED(starting);
    });
    connect(progressPanel()->stopButton(), &QPushButton::clicked, this, [this] { pauseSync(); });
    // The stream is reached through a static accessor and not through a job this page owns, so
    // progress of a sync that the page did not start is shown as well.
    connect(&SyncProgress::zoltSignalStream(), &SyncProgressStream::received, this,
        [this](const SyncProgress& progress, const QByteArray&) { onProgress(progress); });
    // render() belongs to the retranslation because the tags, the action button and the progress
    // line take their texts there.
    AppLocalizer::bind(this, [this] {
        setTitle(AppL10n::current().syncTitle());
        progressPanel()->stopButton()->setText(AppL10n::current().pauseSync());
        progressPanel()->backgroundButton()->setText(AppL10n::current().backendSync());
        render();
    });
}

QCoro::Task<QString> MeasurementSync::baseUrl() const
{
    // The device's own address and saved port (a real device serves its records on 9999):
    // the connection manager's, else the saved device's.
    if (m_scope.connection) {
        co_return m_scope.connection->directAddress();
    }
    // An address held in the attributes wins over the saved one, but the port comes from the saved
    // device in both cases.
    const QString shown = m_scope.attributes ? m_scope.attributes->state().ipAddress : QString();
    QCoro::Task<std::optional<Device>> reading
        = WyDeviceRepository(DatabaseWorker::instance()).getSavedDeviceById(m_scope.deviceId());
    // Past this wait only locals are used, because the page may have been destroyed in the
    // meantime.
    const std::optional<Device> saved = co_await std::move(reading);
    const auto [savedAddress, port] = deviceAddressOf(saved);
    co_return syncBaseUrl(shown.isEmpty() ? savedAddress : shown, port);
}

QCoro::Task<> MeasurementSync::startSync()
{
    const QStringList targets = targetSelector()->selection().selected();
    if (targets.isEmpty()) {
        KitToast::show(this, AppL10n::current().recordSelectAtLeastOneTarget());
        co_return;
    }
    // Turns null if the page is destroyed while the address is being looked up.
    QPointer<MeasurementSync> self(this);
    SyncRequest request;
    std::optional<QString> failure;
    try {
        QCoro::Task<QString> resolving = baseUrl();
        const QString base = co_await std::move(resolving);
        request.baseUrl = base.toStdString();
    } catch (const std::exception& e) {
        // Only kept for now: the page may be gone, so the toast has to wait until `self` has been
        // checked.
        failure = exceptionText(e);
    }
    if (!self) {
        co_return;
    }
    if (!failure) {
        try {
            request.databasePath = getDatabasePath(m_scope.deviceId()).toStdString();
            for (const QString& id : targets) {
                request.targetIds.push_back(id.toStdString());
            }
            // Without a range, the request's start and end times keep their defaults.
            if (const std::optional<DateRange>& range = dateRange()->range()) {
                request.startTime = range->start;
                request.endTime = range->end;
            }
            m_send(SyncCommand(SyncCommandStart {std::move(request)}));
        } catch (const std::exception& e) {
            failure = exceptionText(e);
        }
    }
    // Failures of the address lookup and of the send meet here; after a failed lookup no command
    // has been sent.
    if (failure) {
        errorLog(QStringLiteral("同步失败: ") + *failure);
        KitToast::show(this, AppL10n::current().syncFailed(*failure), KitToast::Kind::failure);
    }
}

// A failed stop is only logged, and the page stays as it is until the next progress message.
void MeasurementSync::pauseSync()
{
    try {
        m_send(SyncCommand(SyncCommandStop {}));
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("停止同步失败: ") + QString::fromUtf8(e.what()));
    }
}

void MeasurementSync::onProgress(const SyncProgress& progress)
{
    m_progress = progress;
    ++m_updates;
    render();
}

// Also runs before any progress has arrived, so m_progress may be empty here and the rule
// functions are handed the optional itself.
void MeasurementSync::render()
{
    const AppL10n& t = AppL10n::current();
    if (m_progress) {
        debugLog(QStringLiteral("同步进度:") + QString::number(m_progress->percent));
    }
    const ProgressTags tags = syncTags(m_progress);
    // The paused text is passed even when nothing was paused; showJob uses it only if one of the
    // tag flags is set.
    showJob(tags, tags.finished ? t.syncCompleted() : t.syncPaused(),
        tags.finished ? KitTag::Tone::success : KitTag::Tone::neutral, t.syncFailed(tags.error.value_or(QString())),
        syncRunning(m_progress));
    actionButton()->setText(offersResync(m_progress) ? t.resynchronize() : t.syncTitle());
    // syncRunning has to be false for an empty m_progress, as the lines inside dereference it.
    // While no job runs the panel keeps its last values, hidden behind the settings.
    if (syncRunning(m_progress)) {
        const QString line = m_progress->currentTarget
            ? t.syncingTarget(QString::fromStdString(*m_progress->currentTarget))
            : t.syncing();
        progressPanel()->setProgress(line, syncRatio(*m_progress), syncPercentText(*m_progress));
    }
}
