#include "ui/measurement/measurement_export.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/folders.h"
#include "core/log.h"
#include "core/path_component.h"
#include "engine/engine_bridge.h"
#include "kit/kit_button.h"
#include "kit/kit_toast.h"
#include "model/target.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/measurement/measurement_widgets.h"
#include "ui/measurement/record_rules.h"
#include "ui/measurement/record_selectors.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

const char* const kFieldTags[5] = {"ΔX", "ΔY", "X", "Y", "R"};

QStringList targetIdsOf(const DeviceScope& scope)
{
    QStringList ids;
    if (scope.targets) {
        for (const Target& t : scope.targets->state().targets) {
            ids.append(t.targetId);
        }
    }
    return ids;
}

std::vector<std::string> toStdList(const QStringList& ids)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(ids.size()));
    for (const QString& id : ids) {
        out.push_back(id.toStdString());
    }
    return out;
}

} // namespace

MeasurementExport::MeasurementExport(DeviceScope scope, ExportCommandSender send, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_send(std::move(send))
    , m_scroll(new QScrollArea(this))
    , m_title(sectionTitle(nullptr))
    , m_doneTag(new StatusTag())
    , m_errorTag(new StatusTag())
    , m_stack(new QStackedWidget())
    , m_targets(new TargetSelector(targetIdsOf(m_scope)))
    , m_dates(new DateRangeSelector([config = m_scope.config] { return config ? config->nowMs() : 0; }))
    , m_fieldsTitle(nullptr)
    , m_formatTitle(nullptr)
    , m_csv(nullptr)
    , m_xlsx(nullptr)
    , m_export(nullptr)
    , m_progressPanel(new ProgressPanel())
{
    setObjectName(QStringLiteral("measurementExport"));
    if (!m_send) {
        m_send = [](const ExportCommand& command) { command.sendSignalToZolt(); };
    }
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

    // The settings.
    auto* settings = new QWidget();
    auto* form = new QVBoxLayout(settings);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(20);
    m_targets->setParent(settings);
    form->addWidget(m_targets);
    m_dates->setParent(settings);
    form->addWidget(m_dates);
    auto* fieldsBox = new QWidget(settings);
    auto* fieldsColumn = new QVBoxLayout(fieldsBox);
    fieldsColumn->setContentsMargins(0, 0, 0, 0);
    fieldsColumn->setSpacing(10);
    m_fieldsTitle = sectionTitle(fieldsBox);
    fieldsColumn->addWidget(m_fieldsTitle);
    auto* tagRow = new QHBoxLayout();
    tagRow->setSpacing(12);
    for (int i = 0; i < 5; ++i) {
        m_fieldTags[i] = new SelectableTag(QString::fromUtf8(kFieldTags[i]), fieldsBox);
        m_fieldTags[i]->setChecked(i < 2);
        tagRow->addWidget(m_fieldTags[i]);
    }
    tagRow->addStretch(1);
    fieldsColumn->addLayout(tagRow);
    form->addWidget(fieldsBox);
    auto* formatBox = new QWidget(settings);
    auto* formatColumn = new QVBoxLayout(formatBox);
    formatColumn->setContentsMargins(0, 0, 0, 0);
    formatColumn->setSpacing(8);
    m_formatTitle = sectionTitle(formatBox);
    formatColumn->addWidget(m_formatTitle);
    m_csv = new QRadioButton(QStringLiteral("CSV (.csv)"), formatBox);
    m_xlsx = new QRadioButton(QStringLiteral("Excel (.xlsx)"), formatBox);
    m_xlsx->setObjectName(QStringLiteral("formatXlsx"));
    auto* formats = new QButtonGroup(formatBox);
    formats->addButton(m_csv);
    formats->addButton(m_xlsx);
    m_csv->setChecked(true);
    formatColumn->addWidget(m_csv);
    formatColumn->addWidget(m_xlsx);
    form->addWidget(formatBox);
    m_export = new KitButton(KitButton::Kind::primary, QString(), settings);
    m_export->setObjectName(QStringLiteral("startExport"));
    m_export->setMinimumHeight(44);
    form->addWidget(m_export);
    form->addStretch(1);
    m_stack->addWidget(settings);
    m_stack->addWidget(m_progressPanel);

    connect(m_export, &QPushButton::clicked, this, [this] { startExport(); });
    connect(m_progressPanel->stopButton(), &QPushButton::clicked, this, [this] { stopExport(); });
    connect(m_progressPanel->backgroundButton(), &QPushButton::clicked, this, [this] { closePage(); });
    connect(&ExportProgress::zoltSignalStream(), &ExportProgressStream::received, this,
        [this](const ExportProgress& progress, const QByteArray&) { onProgress(progress); });
    AppLocalizer::bind(this, [this] { retranslate(); });
}

void MeasurementExport::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_title->setText(t.exportTitle());
    m_fieldsTitle->setText(t.exportFields());
    m_formatTitle->setText(t.exportFormat());
    m_export->setText(t.exportTitle());
    m_progressPanel->stopButton()->setText(t.stopExporting());
    m_progressPanel->backgroundButton()->setText(t.backendExport());
    render();
}

ExportFields MeasurementExport::fields() const
{
    return ExportFields {m_fieldTags[0]->isChecked(), m_fieldTags[1]->isChecked(), m_fieldTags[2]->isChecked(),
        m_fieldTags[3]->isChecked(), m_fieldTags[4]->isChecked()};
}

bool MeasurementExport::showsProgress() const
{
    return m_stack->currentIndex() == 1;
}

void MeasurementExport::startExport()
{
    const AppL10n& t = AppL10n::current();
    const QStringList targets = m_targets->selection().selected();
    if (targets.isEmpty()) {
        KitToast::show(this, t.recordSelectAtLeastOneTarget());
        return;
    }
    const ExportFields chosen = fields();
    if (!chosen.deltaX && !chosen.deltaY && !chosen.x && !chosen.y && !chosen.r) {
        KitToast::show(this, t.exportSelectAtLeastOneField());
        return;
    }
    const bool xlsx = m_xlsx->isChecked();
    const QString extension = xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv");
    const QString deviceId = m_scope.deviceId();
    try {
        const QString folder = getSaveDirectory();
        debugLog(QStringLiteral("_exportData-导出路径：") + folder);
        // The device id names the file: it passes the path check first.
        const QString output = exportOutputPath(folder, checkPathComponent(deviceId), extension,
            [](const QString& path) { return QFileInfo::exists(path); });
        debugLog(QStringLiteral("正在导出设备 ") + deviceId + QStringLiteral(" 的数据"));
        ExportRequest request;
        request.format = xlsx ? ExportFormat::xlsx : ExportFormat::csv;
        request.fields = chosen;
        request.databasePath = getDatabasePath(deviceId).toStdString();
        request.outputPath = output.toStdString();
        request.targetIds = toStdList(targets);
        if (const std::optional<DateRange>& range = m_dates->range()) {
            request.startTime = range->start;
            request.endTime = range->end;
        }
        m_send(ExportCommand(ExportCommandStart {std::move(request)}));
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("导出失败: ") + QString::fromUtf8(e.what()));
        KitToast::show(this, t.exportFailed(QString::fromUtf8(e.what())), KitToast::Kind::failure);
    }
}

void MeasurementExport::stopExport()
{
    try {
        m_send(ExportCommand(ExportCommandStop {}));
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("停止导出失败: ") + QString::fromUtf8(e.what()));
    }
}

void MeasurementExport::closePage()
{
    closeHolder(this);
}

void MeasurementExport::onProgress(const ExportProgress& progress)
{
    m_progress = progress;
    ++m_updates;
    render();
}

void MeasurementExport::render()
{
    const AppL10n& t = AppL10n::current();
    const ProgressTags tags = exportTags(m_progress);
    m_doneTag->setVisible(false);
    if (tags.finished) {
        m_doneTag->showTag(StatusTag::Kind::success, t.exportComplete());
    } else if (tags.stopped) {
        m_doneTag->showTag(StatusTag::Kind::warning, t.exportTerminated());
    }
    m_errorTag->setVisible(false);
    if (tags.error) {
        m_errorTag->showTag(StatusTag::Kind::danger, t.exportFailed(*tags.error));
    }
    if (exportRunning(m_progress)) {
        m_stack->setCurrentIndex(1);
        m_progressPanel->setProgress(t.exportingProgress(m_progress->done, m_progress->total), exportRatio(*m_progress),
            exportPercentText(*m_progress));
    } else {
        m_stack->setCurrentIndex(0);
    }
}

QSize MeasurementExport::sizeHint() const
{
    // As wide as the panel allows (450), as high as the content.
    const QSize content = m_scroll->widget()->sizeHint();
    return {std::max(450, content.width()), content.height()};
}
