/*
 * Turns the state behind the export and sync pages into what they show and send: the chosen
 * targets, day ranges in milliseconds, a free output path, progress tags, ratios and texts. Apart
 * from the target selection, which keeps its own lists, the functions hold no state and work from
 * their arguments alone. Progress arrives as an optional, and an absent one yields empty tags and
 * false answers.
 */
#include "ui/measurement/logic/record_rules.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>

TargetSelection::TargetSelection(QStringList targetIds)
    : m_targets(std::move(targetIds))
    , m_selected(m_targets)
{
}

TargetSelection::AllState TargetSelection::allState() const
{
    // Only the sizes are compared, so the selection must hold nothing but target ids, each once.
    // Without targets 0 >= 0 holds and the answer is all, not none.
    if (m_selected.size() >= m_targets.size()) {
        return AllState::all;
    }
    return m_selected.isEmpty() ? AllState::none : AllState::some;
}

void TargetSelection::toggleAll()
{
    if (allState() == AllState::all) {
        m_selected.clear();
    } else {
        m_selected = m_targets;
    }
}

void TargetSelection::toggle(const QString& id)
{
    if (m_selected.contains(id)) {
        m_selected.removeAll(id);
    } else {
        m_selected.append(id);
    }
}

DatePickerSetup datePickerSetup(const std::optional<DateRange>& stored, std::int64_t nowMs)
{
    constexpr std::int64_t kDayMs = 86'400'000;
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs).date();
    DatePickerSetup setup;
    setup.first = QDateTime::fromMSecsSinceEpoch(nowMs - 365 * kDayMs).date();
    setup.last = today;
    if (stored) {
        setup.preselectFrom = QDateTime::fromMSecsSinceEpoch(stored->start).date();
        setup.preselectTo = QDateTime::fromMSecsSinceEpoch(stored->end).date();
    } else {
        // Six days back plus today makes seven days: on the 10th the preselection runs from the
        // 4th to the 10th.
        setup.preselectFrom = QDateTime::fromMSecsSinceEpoch(nowMs - 6 * kDayMs).date();
        setup.preselectTo = today;
    }
    return setup;
}

std::optional<DateRange> rangeFromPickedDays(const QList<QDate>& days)
{
    // Further days are ignored; an invalid day among the first two gives no range, since it has no
    // usable time in milliseconds.
    if (days.size() < 2 || !days.at(0).isValid() || !days.at(1).isValid()) {
        return std::nullopt;
    }
    const QDateTime start(days.at(0), QTime(0, 0));
    const QDateTime end(days.at(1), QTime(23, 59, 59, 999));
    return DateRange {start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch()};
}

QString dateRangeText(const DateRange& range, const QString& to)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    return QDateTime::fromMSecsSinceEpoch(range.start).toString(format) + QLatin1Char(' ') + to + QLatin1Char(' ')
        + QDateTime::fromMSecsSinceEpoch(range.end).toString(format);
}

QString exportOutputPath(const QString& folder, const QString& deviceId, const QString& extension,
    const std::function<bool(const QString&)>& exists)
{
    const QDir dir(folder);
    QString path = dir.filePath(deviceId + QLatin1Char('.') + extension);
    // Counts up until `exists` denies a path: with "A.csv" and "A_2.csv" present, device "A" gets
    // "A_3.csv". The file is not created here, so the name is only free at the moment of the test.
    for (int n = 2; exists(path); ++n) {
        path = dir.filePath(deviceId + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + extension);
    }
    return path;
}

namespace {

// Shared by export and sync, whose progress types have separate state enums with the same value
// names. State cannot be deduced from the argument, so callers name both types.
template <typename Progress, typename State> ProgressTags tagsOf(const std::optional<Progress>& progress)
{
    ProgressTags tags;
    if (!progress) {
        return tags;
    }
    tags.finished = progress->state == State::finished;
    tags.stopped = progress->state == State::stopped;
    if (progress->error) {
        tags.error = QString::fromStdString(*progress->error);
    }
    return tags;
}

QString percentText(double percent)
{
    return QString::number(percent, 'f', 2) + QLatin1Char('%');
}

} // namespace

ProgressTags exportTags(const std::optional<ExportProgress>& progress)
{
    ProgressTags tags = tagsOf<ExportProgress, ExportState>(progress);
    // Comparing optionals lets progress without an error simply differ from the marker. The marker
    // text is then removed from `error`, so the notice does not also appear as a failure.
    if (progress && progress->error == std::optional<std::string>(kExportNoRecordsError)) {
        tags.noRecords = true;
        tags.error.reset();
    }
    return tags;
}

ProgressTags syncTags(const std::optional<SyncProgress>& progress)
{
    return tagsOf<SyncProgress, SyncState>(progress);
}

bool exportRunning(const std::optional<ExportProgress>& progress)
{
    return progress && progress->state == ExportState::running;
}

bool syncRunning(const std::optional<SyncProgress>& progress)
{
    return progress && progress->state == SyncState::running;
}

double exportRatio(const ExportProgress& progress)
{
    // Keeps the division below from running with a zero total, before the engine has anything to
    // count.
    if (progress.total == 0) {
        return 0;
    }
    return std::clamp(static_cast<double>(progress.done) / static_cast<double>(progress.total), 0.0, 1.0);
}

QString exportPercentText(const ExportProgress& progress)
{
    if (progress.total == 0) {
        return percentText(0);
    }
    // 12 done of 50 gives 100 × 12 / 50, shown as "24.00%".
    return percentText(100.0 * static_cast<double>(progress.done) / static_cast<double>(progress.total));
}

double syncRatio(const SyncProgress& progress)
{
    const double ratio = progress.percent / 100.0;
    // A comparison with NaN is false, so the order of this test matters: NaN takes the 0 branch
    // instead of reaching std::min.
    return ratio >= 0 ? std::min(ratio, 1.0) : 0.0; // NaN gives 0
}

QString syncPercentText(const SyncProgress& progress)
{
    return percentText(progress.percent);
}

bool offersResync(const std::optional<SyncProgress>& progress)
{
    return progress && progress->state == SyncState::finished;
}

QString syncBaseUrl(const QString& address, int port)
{
    return QStringLiteral("http://") + address + QLatin1Char(':') + QString::number(port);
}
