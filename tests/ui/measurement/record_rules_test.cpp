// The export and sync pages' rules: target and date-range selection, the output file's
// name and what the pages make of the engine's progress.
#include "ui/measurement/logic/record_rules.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>

// Calls the page rules directly with literal values, so each expectation depends on its arguments
// and not on a device, a disk or an event loop. Selection starts full and keeps its order through
// toggles. Picked days become a millisecond range, which in turn feeds the range text and the date
// picker's preselection. The progress tests build progress structs by position, so the order of
// their fields matters here, and check the ratio, percent text and tags derived from them.
TEST(TargetSelection, AllSomeNoneAndTheOrderOfChoice)
{
    TargetSelection s({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    EXPECT_EQ(s.allState(), TargetSelection::AllState::all);
    s.toggleAll();
    EXPECT_EQ(s.allState(), TargetSelection::AllState::none);
    EXPECT_TRUE(s.selected().isEmpty());
    s.toggleAll();
    EXPECT_EQ(s.selected(), (QStringList {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // A re-chosen id goes to the end: requests carry the ids in the order chosen.
    s.toggle(QStringLiteral("A"));
    // Toggling a chosen id removes it, so [A, B, C] is now [B, C]; the next toggle appends A at
    // the end.
    EXPECT_EQ(s.allState(), TargetSelection::AllState::some);
    s.toggle(QStringLiteral("A"));
    EXPECT_EQ(s.selected(), (QStringList {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    // With some chosen, "All" chooses all in list order.
    s.toggle(QStringLiteral("B"));
    // Before this call the choice is [C, A]. A partial choice is filled rather than cleared, and
    // the earlier order is dropped.
    s.toggleAll();
    EXPECT_EQ(s.selected(), (QStringList {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    const TargetSelection empty {QStringList {}};
    // The state says "all" while the list is empty, so a caller that needs at least one target
    // must look at selected() and not at allState().
    EXPECT_EQ(empty.allState(), TargetSelection::AllState::all) << "no targets show as all chosen";
    EXPECT_TRUE(empty.selected().isEmpty());
}

TEST(DateRange, PickedDaysBecomeWholeLocalDays)
{
    const std::optional<DateRange> r = rangeFromPickedDays({QDate(2024, 3, 1), QDate(2024, 3, 5)});
    ASSERT_TRUE(r);
    // The expected instants are built in local time too, so the test holds in whatever time zone
    // it runs.
    EXPECT_EQ(r->start, QDateTime(QDate(2024, 3, 1), QTime(0, 0)).toMSecsSinceEpoch());
    // The end is the last millisecond of the picked day, so records from 5 March still fall inside
    // the range.
    EXPECT_EQ(r->end, QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999)).toMSecsSinceEpoch());
    EXPECT_EQ(dateRangeText(*r, QStringLiteral("to")), QStringLiteral("2024-03-01 to 2024-03-05"));
    // One picked day is not yet a range: two dates are needed, and fewer give no value rather than
    // a one-day range.
    EXPECT_EQ(rangeFromPickedDays({QDate(2024, 3, 1)}), std::nullopt);
    EXPECT_EQ(rangeFromPickedDays({}), std::nullopt);

    const std::int64_t now = QDateTime(QDate(2025, 6, 10), QTime(15, 0)).toMSecsSinceEpoch();
    const DatePickerSetup fresh = datePickerSetup(std::nullopt, now);
    EXPECT_EQ(fresh.last, QDate(2025, 6, 10));
    EXPECT_EQ(fresh.first, QDate(2024, 6, 10));
    // Counting today, 4 June to 10 June is seven days, so the start lies six days back and not
    // seven.
    EXPECT_EQ(fresh.preselectFrom, QDate(2025, 6, 4)) << "the last seven days including today";
    EXPECT_EQ(fresh.preselectTo, QDate(2025, 6, 10));
    const DatePickerSetup stored = datePickerSetup(r, now);
    // The stored range begins before 2024-06-10, the first day given above for the same now, and
    // is still preselected unchanged.
    EXPECT_EQ(stored.preselectFrom, QDate(2024, 3, 1));
    EXPECT_EQ(stored.preselectTo, QDate(2024, 3, 5));
}

TEST(ExportFile, FirstFreeNameOfTheFormat)
{
    QSet<QString> present {
        QStringLiteral("/docs/WY1.csv"), QStringLiteral("/docs/WY1_2.csv"), QStringLiteral("/docs/WY2.xlsx")};
    // The existence check is passed in as a function, so the test decides which files are present
    // without writing to disk.
    const auto exists = [&](const QString& path) { return present.contains(path); };
    // WY1.csv and WY1_2.csv are taken, so the result is _3; the numbering starts at 2 because the
    // plain name counts as the first.
    EXPECT_EQ(exportOutputPath(QStringLiteral("/docs"), QStringLiteral("WY1"), QStringLiteral("csv"), exists),
        QStringLiteral("/docs/WY1_3.csv"));
    EXPECT_EQ(exportOutputPath(QStringLiteral("/docs"), QStringLiteral("WY1"), QStringLiteral("xlsx"), exists),
        QStringLiteral("/docs/WY1.xlsx"));
    EXPECT_EQ(exportOutputPath(QStringLiteral("/docs"), QStringLiteral("WY2"), QStringLiteral("csv"), exists),
        QStringLiteral("/docs/WY2.csv"))
        << "the other format's file does not count";
}

TEST(ExportProgressView, TagsBarAndPercent)
{
    EXPECT_FALSE(exportRunning(std::nullopt));
    const ExportProgress running {ExportState::running, 500, 120, std::nullopt};
    EXPECT_TRUE(exportRunning(running));
    // 120 of 500 gives 0.24: the total comes first in the struct and the finished count second.
    EXPECT_DOUBLE_EQ(exportRatio(running), 0.24);
    EXPECT_EQ(exportPercentText(running), QStringLiteral("24.00%"));
    const ExportProgress empty {ExportState::running, 0, 0, std::nullopt};
    // A total of zero gives 0.0 instead of dividing 0 by 0.
    EXPECT_EQ(exportRatio(empty), 0.0);
    EXPECT_EQ(exportPercentText(empty), QStringLiteral("0.00%"));
    // 25 of 10 would be 2.5; the ratio is capped at 1.0 so the bar cannot overrun.
    EXPECT_EQ(exportRatio({ExportState::running, 10, 25, std::nullopt}), 1.0);

    // An error shows in any state; a failure without text shows no tag.
    const ProgressTags stoppedWithError = exportTags(ExportProgress {ExportState::stopped, 1, 1, "disk full"});
    EXPECT_TRUE(stoppedWithError.stopped);
    EXPECT_EQ(stoppedWithError.error, QStringLiteral("disk full"));
    const ProgressTags failedQuietly = exportTags(ExportProgress {ExportState::failed, 1, 1, std::nullopt});
    EXPECT_FALSE(failedQuietly.finished || failedQuietly.stopped || failedQuietly.error);
    EXPECT_TRUE(exportTags(ExportProgress {ExportState::finished, 1, 1, std::nullopt}).finished);
    // Nothing to export is a notice, not a failure.
    const ProgressTags nothing = exportTags(ExportProgress {ExportState::failed, 0, 0, kExportNoRecordsError});
    EXPECT_TRUE(nothing.noRecords);
    EXPECT_FALSE(nothing.error.has_value());
    // The error text decides, not the zero counts: the same 0 of 0 with another error is no "no
    // records" notice.
    EXPECT_FALSE(exportTags(ExportProgress {ExportState::failed, 0, 0, "disk full"}).noRecords);
}

TEST(SyncProgressView, PercentBarAndButton)
{
    SyncProgress p;
    p.percent = 42.5;
    EXPECT_EQ(syncPercentText(p), QStringLiteral("42.50%"));
    EXPECT_DOUBLE_EQ(syncRatio(p), 0.425);
    p.percent = 130;
    EXPECT_EQ(syncRatio(p), 1.0);
    // Comparisons with NaN are false, so a plain clamp would let it through; the ratio has to turn
    // it into 0.0 itself.
    p.percent = std::nan("");
    EXPECT_EQ(syncRatio(p), 0.0);
    EXPECT_FALSE(offersResync(std::nullopt));
    // A resync is offered after a finished sync, but neither before one has begun nor after a
    // stopped one.
    EXPECT_TRUE(offersResync(SyncProgress {SyncState::finished, 1, 1, 100, std::nullopt, std::nullopt}));
    EXPECT_FALSE(offersResync(SyncProgress {SyncState::stopped, 1, 1, 50, std::nullopt, std::nullopt}));
    EXPECT_TRUE(syncTags(SyncProgress {SyncState::stopped, 1, 1, 50, std::nullopt, std::nullopt}).stopped);
    EXPECT_EQ(syncBaseUrl(QStringLiteral("203.0.113.3"), 9999), QStringLiteral("http://203.0.113.3:9999"));
}
