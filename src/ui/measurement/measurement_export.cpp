/*
 * Collects the choices of an export page, turns them into one start command for the engine and
 * shows the messages that come back. Control runs one way: the action button leads to
 * startExport(), which only sends, while the engine's progress stream leads through onProgress()
 * to m_progress and then render(). Sending changes nothing on the page by itself; the job view
 * moves with the next message. The five tags, the date range and the format are read at the moment
 * of the click.
 */
#include "ui/measurement/measurement_export.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/folders.h"
#include "core/log.h"
#include "core/path_component.h"
#include "engine/engine_bridge.h"
#include "kit/kit_button.h"
#include "kit/kit_layout.h"
#include "kit/kit_tag.h"
#include "kit/kit_toast.h"
#include "state/wy_device_bloc.h"
#include "ui/measurement/logic/record_rules.h"
#include "ui/measurement/measurement_widgets.h"
#include "ui/measurement/record_selectors.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// The position is the contract: the tag at index i is read back as the i-th value in fields().
// Reordering the texts alone would export a column other than the one named.
const char* const kFieldTags[5] = {"ΔX", "ΔY", "X", "Y", "R"};

// toStdString() encodes as UTF-8, so ids outside ASCII keep their characters. The order of the
// selection is kept, and an empty list gives an empty vector.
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

// The base receives a copy of the scope first, since bases are initialised before members; only
// then is the parameter moved into m_scope. In the body the parameter is spent, so use m_scope
// there.
MeasurementExport::MeasurementExport(DeviceScope scope, ExportCommandSender send, QWidget* parent)
    : RecordJobPage(scope, parent)
    , m_scope(std::move(scope))
    , m_send(std::move(send))
    , m_fieldsTitle(nullptr)
    , m_formatTitle(nullptr)
    , m_csv(nullptr)
    , m_xlsx(nullptr)
{
    setObjectName(QStringLiteral("measurementExport"));
    // An empty std::function would throw when called, so the default is filled in here and the
    // send sites need no check.
    if (!m_send) {
        m_send = [](const ExportCommand& command) { command.sendSignalToZolt(); };
    }
    auto* fieldsBox = new QWidget();
    auto* fieldsColumn = new QVBoxLayout(fieldsBox);
    fieldsColumn->setContentsMargins(0, 0, 0, 0);
    fieldsColumn->setSpacing(10);
    m_fieldsTitle = kit::sectionTitle(fieldsBox);
    fieldsColumn->addWidget(m_fieldsTitle);
    auto* tagRow = new QHBoxLayout();
    tagRow->setSpacing(12);
    for (int i = 0; i < 5; ++i) {
        m_fieldTags[i] = new KitChoiceTag(QString::fromUtf8(kFieldTags[i]), KitChoiceTag::Look::box, false, fieldsBox);
        // Indexes 0 and 1 start checked, so an untouched page exports ΔX and ΔY and leaves out X,
        // Y and R.
        m_fieldTags[i]->setChecked(i < 2);
        tagRow->addWidget(m_fieldTags[i]);
    }
    tagRow->addStretch(1);
    fieldsColumn->addLayout(tagRow);
    addSettingsSection(fieldsBox);
    auto* formatBox = new QWidget();
    auto* formatColumn = new QVBoxLayout(formatBox);
    formatColumn->setContentsMargins(0, 0, 0, 0);
    formatColumn->setSpacing(8);
    m_formatTitle = kit::sectionTitle(formatBox);
    formatColumn->addWidget(m_formatTitle);
    m_csv = new QRadioButton(QStringLiteral("CSV (.csv)"), formatBox);
    m_xlsx = new QRadioButton(QStringLiteral("Excel (.xlsx)"), formatBox);
    m_xlsx->setObjectName(QStringLiteral("formatXlsx"));
    // The group is exclusive and CSV starts checked, so one format is chosen at any time. That is
    // why startExport() can read the Excel button alone and take unchecked to mean CSV.
    auto* formats = new QButtonGroup(formatBox);
    formats->addButton(m_csv);
    formats->addButton(m_xlsx);
    m_csv->setChecked(true);
    formatColumn->addWidget(m_csv);
    formatColumn->addWidget(m_xlsx);
    addSettingsSection(formatBox);

    connect(actionButton(), &QPushButton::clicked, this, [this] { startExport(); });
    connect(progressPanel()->stopButton(), &QPushButton::clicked, this, [this] { stopExport(); });
    // The stream outlives the page; with this page as the context object, Qt drops the connection
    // when the page is destroyed.
    connect(&ExportProgress::zoltSignalStream(), &ExportProgressStream::received, this,
        [this](const ExportProgress& progress, const QByteArray&) { onProgress(progress); });
    AppLocalizer::bind(this, [this] {
        const AppL10n& t = AppL10n::current();
        setTitle(t.exportTitle());
        m_fieldsTitle->setText(t.exportFields());
        m_formatTitle->setText(t.exportFormat());
        actionButton()->setText(t.exportTitle());
        progressPanel()->stopButton()->setText(t.stopExporting());
        progressPanel()->backgroundButton()->setText(t.backendExport());
        // The job's result and progress texts are built in render(), so a language change has to
        // run it again on the last message.
        render();
    });
}

// The values are passed by position, so the tag order must match the order in which ExportFields
// takes them.
ExportFields MeasurementExport::fields() const
{
    return ExportFields {m_fieldTags[0]->isChecked(), m_fieldTags[1]->isChecked(), m_fieldTags[2]->isChecked(),
        m_fieldTags[3]->isChecked(), m_fieldTags[4]->isChecked()};
}

// Checks the choices before touching any path: targets first, then columns, so with both missing
// only the target message shows. Each failed check returns with nothing sent.
void MeasurementExport::startExport()
{
    const AppL10n& t = AppL10n::current();
    const QStringList targets = targetSelector()->selection().selected();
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
    // The folder lookup, the path check and the send share one handler: an exception from any of
    // them is logged and shown as a toast, and m_progress stays as it was.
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
        // Without a chosen range both times keep the values ExportRequest starts with.
        if (const std::optional<DateRange>& range = dateRange()->range()) {
            request.startTime = range->start;
            request.endTime = range->end;
        }
        m_send(ExportCommand(ExportCommandStart {std::move(request)}));
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("导出失败: ") + QString::fromUtf8(e.what()));
        KitToast::show(this, t.exportFailed(QString::fromUtf8(e.what())), KitToast::Kind::failure);
    }
}

// Asks for the end of the job and leaves the view alone; a failure is logged without a toast, and
// the page goes on showing the last message.
void MeasurementExport::stopExport()
{
    try {
        m_send(ExportCommand(ExportCommandStop {}));
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("停止导出失败: ") + QString::fromUtf8(e.what()));
    }
}

// The newest message replaces the one before, and the counter rises even when both are equal, so
// it counts messages rather than changes.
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
    // Finished wins over no records. The terminated text is the remainder and is also picked
    // before any message, so it means nothing by itself; the tags passed along tell showJob() what
    // applies.
    const QString doneText = tags.finished ? t.exportComplete()
        : tags.noRecords                   ? t.exportNoRecords()
                                           : t.exportTerminated();
    showJob(tags, doneText, tags.finished ? KitTag::Tone::success : KitTag::Tone::warning,
        t.exportFailed(tags.error.value_or(QString())), exportRunning(m_progress));
    // m_progress is dereferenced here without a check of its own, so exportRunning() must stay
    // false while no message is held.
    if (exportRunning(m_progress)) {
        progressPanel()->setProgress(t.exportingProgress(m_progress->done, m_progress->total), exportRatio(*m_progress),
            exportPercentText(*m_progress));
    }
}
