#pragma once

#include "engine/engine_messages.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// The rules of the export and sync pages: the target and date-range selectors, the
// output file's name and what the pages show of the engine's progress.

// ---- targets -----------------------------------------------------------------------

// The targets held when the page opened and the chosen ids. All are chosen at opening;
// an id chosen by hand goes to the end, so requests carry the ids in the order chosen.
class TargetSelection {
public:
    enum class AllState { all, some, none };

    explicit TargetSelection(QStringList targetIds = {});

    const QStringList& targets() const { return m_targets; }
    const QStringList& selected() const { return m_selected; }
    bool isSelected(const QString& id) const { return m_selected.contains(id); }
    // The "All" icon; with no targets it shows all chosen.
    AllState allState() const;
    // Clears when all are chosen, else chooses every target in list order.
    void toggleAll();
    void toggle(const QString& id);

private:
    QStringList m_targets;
    QStringList m_selected;
};

// ---- dates -------------------------------------------------------------------------

// A chosen range in ms since the epoch: the first day's local midnight to the last
// day's 23:59:59.999 local.
struct DateRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool operator==(const DateRange&) const = default;
};

// The picker's days: from `now` − 365 days to `now`; the preselection is the stored
// range's days or the last seven days including today.
struct DatePickerSetup {
    QDate first;
    QDate last;
    QDate preselectFrom;
    QDate preselectTo;
};
DatePickerSetup datePickerSetup(const std::optional<DateRange>& stored, std::int64_t nowMs);

// The range of the picked days (in the order picked), or none when fewer than two came back.
std::optional<DateRange> rangeFromPickedDays(const QList<QDate>& days);

// "yyyy-MM-dd <to> yyyy-MM-dd" in local time.
QString dateRangeText(const DateRange& range, const QString& to);

// ---- the export --------------------------------------------------------------------

// The output file in `folder`: "<deviceId>.<ext>", else the first free
// "<deviceId>_<n>.<ext>" from n = 2. `exists` tests a full path.
QString exportOutputPath(const QString& folder, const QString& deviceId, const QString& extension,
    const std::function<bool(const QString&)>& exists);

// The status tags over the export and sync pages: a done or stopped tag and, when the
// progress carries an error text (in any state), the failure tag with it.
struct ProgressTags {
    bool finished = false;
    bool stopped = false;
    // An export that found nothing to write (and wrote no file): a notice, not an error.
    bool noRecords = false;
    std::optional<QString> error;
};
ProgressTags exportTags(const std::optional<ExportProgress>& progress);
ProgressTags syncTags(const std::optional<SyncProgress>& progress);

bool exportRunning(const std::optional<ExportProgress>& progress);
bool syncRunning(const std::optional<SyncProgress>& progress);

// done / total clamped to 0..1 (0 for a total of 0), and its percent text "24.00%".
double exportRatio(const ExportProgress& progress);
QString exportPercentText(const ExportProgress& progress);
// percent / 100 clamped to 0..1, and "42.50%".
double syncRatio(const SyncProgress& progress);
QString syncPercentText(const SyncProgress& progress);
// After a finished sync the button offers to synchronise again.
bool offersResync(const std::optional<SyncProgress>& progress);

// The device's address for the engine's record fetch: "http://" + address + ":" + port.
QString syncBaseUrl(const QString& address, int port);
