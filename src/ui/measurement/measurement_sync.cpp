#include "ui/measurement/measurement_sync.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/folders.h"
#include "core/log.h"
#include "engine/engine_bridge.h"
#include "kit/kit_button.h"
#include "kit/kit_toast.h"
#include "model/target.h"
#include "state/target_bloc.h"
#include "state/web_socket_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/measurement/measurement_widgets.h"
#include "ui/measurement/record_rules.h"
#include "ui/measurement/record_selectors.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// The port of a real device's record service, when the device page has no saved one.
constexpr int kDeviceRecordPort = 9999;

} // namespace

MeasurementSync::MeasurementSync(DeviceScope scope, SyncCommandSender send, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_send(std::move(send))
    , m_scroll(new QScrollArea(this))
    , m_title(sectionTitle(nullptr))
    , m_doneTag(new StatusTag())
    , m_errorTag(new StatusTag())
    , m_stack(new QStackedWidget())
    , m_targets(nullptr)
    , m_dates(new DateRangeSelector([config = m_scope.config] { return config ? config->nowMs() : 0; }))
    , m_sync(nullptr)
    , m_progressPanel(new ProgressPanel())
{
    setObjectName(QStringLiteral("measurementSync"));
    if (!m_send) {
        m_send = [](const SyncCommand& command) { command.sendSignalToZolt(); };
    }
    QStringList ids;
    if (m_scope.targets) {
        for (const Target& t : m_scope.targets->state().targets) {
            ids.append(t.targetId);
        }
    }
    m_targets = new TargetSelector(ids);

    // The page scrolls when the panel holding it is lower than its content.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("pageContent"));
    m_scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(10);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(18);
    m_title->setFont(titleFont);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    m_doneTag->setObjectName(QStringLiteral("doneTag"));
    m_errorTag->setObjectName(QStringLiteral("errorTag"));
    column->addWidget(m_doneTag);
    column->addWidget(m_errorTag);
    column->addSpacing(10);
    column->addWidget(m_stack);

    auto* settings = new QWidget();
    auto* form = new QVBoxLayout(settings);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(20);
    m_targets->setParent(settings);
    form->addWidget(m_targets);
    m_dates->setParent(settings);
    form->addWidget(m_dates);
    m_sync = new KitButton(KitButton::Kind::primary, QString(), settings);
    m_sync->setObjectName(QStringLiteral("startSync"));
    m_sync->setMinimumHeight(44);
    form->addWidget(m_sync);
    form->addStretch(1);
    m_stack->addWidget(settings);
    m_stack->addWidget(m_progressPanel);

    connect(m_sync, &QPushButton::clicked, this, [this] { startSync(); });
    connect(m_progressPanel->stopButton(), &QPushButton::clicked, this, [this] { pauseSync(); });
    connect(m_progressPanel->backgroundButton(), &QPushButton::clicked, this, [this] { closePage(); });
    connect(&SyncProgress::zoltSignalStream(), &SyncProgressStream::received, this,
        [this](const SyncProgress& progress, const QByteArray&) { onProgress(progress); });
    AppLocalizer::bind(this, [this] {
        m_title->setText(AppL10n::current().syncTitle());
        m_progressPanel->stopButton()->setText(AppL10n::current().pauseSync());
        m_progressPanel->backgroundButton()->setText(AppL10n::current().backendSync());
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

bool MeasurementSync::showsProgress() const
{
    return m_stack->currentIndex() == 1;
}

void MeasurementSync::startSync()
{
    const QStringList targets = m_targets->selection().selected();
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
        if (const std::optional<DateRange>& range = m_dates->range()) {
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

void MeasurementSync::closePage()
{
    closeHolder(this);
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
    m_doneTag->setVisible(false);
    if (tags.finished) {
        m_doneTag->showTag(StatusTag::Kind::success, t.syncCompleted());
    } else if (tags.stopped) {
        m_doneTag->showTag(StatusTag::Kind::neutral, t.syncPaused());
    }
    m_errorTag->setVisible(false);
    if (tags.error) {
        m_errorTag->showTag(StatusTag::Kind::danger, t.syncFailed(*tags.error));
    }
    m_sync->setText(offersResync(m_progress) ? t.resynchronize() : t.syncTitle());
    if (syncRunning(m_progress)) {
        m_stack->setCurrentIndex(1);
        const QString line = m_progress->currentTarget
            ? t.syncingTarget(QString::fromStdString(*m_progress->currentTarget))
            : t.syncing();
        m_progressPanel->setProgress(line, syncRatio(*m_progress), syncPercentText(*m_progress));
    } else {
        m_stack->setCurrentIndex(0);
    }
}

QSize MeasurementSync::sizeHint() const
{
    // As wide as the panel allows (450), as high as the content.
    const QSize content = m_scroll->widget()->sizeHint();
    return {std::max(450, content.width()), content.height()};
}
