#include "ui/measurement/measurement_sync.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/folders.h"
#include "core/log.h"
#include "engine/engine_bridge.h"
#include "kit/kit_button.h"
#include "kit/kit_toast.h"
#include "state/web_socket_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/measurement/measurement_widgets.h"
#include "ui/measurement/record_rules.h"
#include "ui/measurement/record_selectors.h"

#include <algorithm>
#include <exception>

namespace {

// The port of a real device's record service, when the device page has no saved one.
constexpr int kDeviceRecordPort = 9999;

} // namespace

MeasurementSync::MeasurementSync(DeviceScope scope, SyncCommandSender send, QWidget* parent)
    : RecordJobPage(scope, parent)
    , m_scope(std::move(scope))
    , m_send(std::move(send))
{
    setObjectName(QStringLiteral("measurementSync"));
    if (!m_send) {
        m_send = [](const SyncCommand& command) { command.sendSignalToZolt(); };
    }
    connect(actionButton(), &QPushButton::clicked, this, [this] { startSync(); });
    connect(progressPanel()->stopButton(), &QPushButton::clicked, this, [this] { pauseSync(); });
    connect(&SyncProgress::zoltSignalStream(), &SyncProgressStream::received, this,
        [this](const SyncProgress& progress, const QByteArray&) { onProgress(progress); });
    AppLocalizer::bind(this, [this] {
        setTitle(AppL10n::current().syncTitle());
        progressPanel()->stopButton()->setText(AppL10n::current().pauseSync());
        progressPanel()->backgroundButton()->setText(AppL10n::current().backendSync());
        render();
    });
}

QString MeasurementSync::baseUrl() const
{
    // The device's own address and saved port (a real device serves its records on 9999).
    if (m_scope.connection) {
        return m_scope.connection->directAddress();
    }
    const QString address = m_scope.attributes ? m_scope.attributes->state().ipAddress : QString();
    return syncBaseUrl(address, kDeviceRecordPort);
}

void MeasurementSync::startSync()
{
    const QStringList targets = targetSelector()->selection().selected();
    if (targets.isEmpty()) {
        KitToast::show(this, AppL10n::current().recordSelectAtLeastOneTarget());
        return;
    }
    try {
        SyncRequest request;
        request.baseUrl = baseUrl().toStdString();
        request.databasePath = getDatabasePath(m_scope.deviceId()).toStdString();
        for (const QString& id : targets) {
            request.targetIds.push_back(id.toStdString());
        }
        if (const std::optional<DateRange>& range = dateRange()->range()) {
            request.startTime = range->start;
            request.endTime = range->end;
        }
        m_send(SyncCommand(SyncCommandStart {std::move(request)}));
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("同步失败: ") + QString::fromUtf8(e.what()));
        KitToast::show(this, AppL10n::current().syncFailed(QString::fromUtf8(e.what())), KitToast::Kind::failure);
    }
}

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

void MeasurementSync::render()
{
    const AppL10n& t = AppL10n::current();
    if (m_progress) {
        debugLog(QStringLiteral("同步进度:") + QString::number(m_progress->percent));
    }
    const ProgressTags tags = syncTags(m_progress);
    showJob(tags, tags.finished ? t.syncCompleted() : t.syncPaused(),
        tags.finished ? StatusTag::Kind::success : StatusTag::Kind::neutral,
        t.syncFailed(tags.error.value_or(QString())), syncRunning(m_progress));
    actionButton()->setText(offersResync(m_progress) ? t.resynchronize() : t.syncTitle());
    if (syncRunning(m_progress)) {
        const QString line = m_progress->currentTarget
            ? t.syncingTarget(QString::fromStdString(*m_progress->currentTarget))
            : t.syncing();
        progressPanel()->setProgress(line, syncRatio(*m_progress), syncPercentText(*m_progress));
    }
}
