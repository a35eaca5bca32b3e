// The point data page's control rules without a display: the selection row, labels of
// presets and intervals, the custom range after a picked date, the metric picker, the
// chart's colours and time format, and the point picker's temporary selection.
#include "ui/projects/point_detail_rules.h"

#include <gtest/gtest.h>

using namespace brenmor_client;
using namespace pointdata;

namespace {

// Fields default to an empty list, so a case names metric codes just where the rule under test
// reads them.
MonitoringPoint point(const QString& id, const QString& label, QStringList fields = {})
{
    MonitoringPoint p;
    p.id = AssetId(id);
    p.label = label;
    p.fields = std::move(fields);
    return p;
}

} // namespace

// No point gives the fallback text, one to three points give their labels joined with "、", and
// four switch to the counted text.
TEST(PointDetailRulesTest, labelsOfSelectionPresetsAndIntervals)
{
    // The caller supplies the counted wording and the rule passes in the number, so 4 points give
    // "4 monitoring points selected".
    const auto many = [](int n) { return QString::number(n) + " monitoring points selected"; };
    const std::vector<MonitoringPoint> four = {point("1", "A"), point("2", "B"), point("3", "C"), point("4", "D")};
    EXPECT_EQ(pointSelectionText({}, "Not selected", many), "Not selected");
    EXPECT_EQ(pointSelectionText({four[0]}, "Not selected", many), "A");
    EXPECT_EQ(pointSelectionText({four.begin(), four.begin() + 3}, "Not selected", many), "A、B、C");
    EXPECT_EQ(pointSelectionText(four, "Not selected", many), "4 monitoring points selected");

    // Days come from a fixed set of keys and not from the digits in the key: "12d" is unknown and
    // falls back to 3 days, the same as "custom".
    const struct {
        const char* key;
        int days;
    } presets[] = {{"3d", 3}, {"7d", 7}, {"30d", 30}, {"90d", 90}, {"custom", 3}, {"12d", 3}};
    for (const auto& p : presets) {
        EXPECT_EQ(presetDays(p.key), p.days) << p.key;
    }

    // The flag in the label says whether the number counts days. Days are used for whole multiples
    // of 86'400'000 ms; 90'000'000 ms is 25 hours, so it stays in hours. Part hours are cut off:
    // 3'599'999 ms gives 0.
    const struct {
        std::int64_t ms;
        DurationLabel label;
    } durations[] = {
        {7'200'000, {false, 2}},
        {18'000'000, {false, 5}},
        {36'000'000, {false, 10}},
        {43'200'000, {false, 12}},
        {86'400'000, {true, 1}}, // 24 hours read as one day
        {90'000'000, {false, 25}},
        {172'800'000, {true, 2}},
        {3'599'999, {false, 0}},
    };
    for (const auto& d : durations) {
        EXPECT_EQ(durationLabel(d.ms), d.label) << d.ms;
    }
}

TEST(PointDetailRulesTest, aPickedDateKeepsTheRangeInOrder)
{
    const QDateTime start(QDate(2025, 3, 10), QTime(9, 30));
    const QDateTime end(QDate(2025, 3, 13), QTime(9, 30));
    // A picked end reaches the last millisecond of its day, so data from that whole day stays
    // inside the range.
    const QTime dayEnd(23, 59, 59, 999);
    const struct {
        bool isStart;
        QDate picked;
        CustomRange expected;
    } cases[] = {
        // Inside the range: only the picked side moves, to the edge of its day.
        {true, QDate(2025, 3, 11), {QDateTime(QDate(2025, 3, 11), QTime(0, 0)), end}},
        {false, QDate(2025, 3, 12), {start, QDateTime(QDate(2025, 3, 12), dayEnd)}},
        // A start after the end moves the end to the end of the start's day.
        {true, QDate(2025, 3, 20), {QDateTime(QDate(2025, 3, 20), QTime(0, 0)), QDateTime(QDate(2025, 3, 20), dayEnd)}},
        // An end before the start moves the start to the start of the end's day.
        {false, QDate(2025, 3, 1), {QDateTime(QDate(2025, 3, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 1), dayEnd)}},
        // The start's own day as the end: the start stays.
        {false, QDate(2025, 3, 10), {start, QDateTime(QDate(2025, 3, 10), dayEnd)}},
    };
    // Each case starts again from 10 March 09:30 to 13 March 09:30, so no result depends on the
    // case before it.
    for (const auto& c : cases) {
        EXPECT_EQ(pickCustomDate({start, end}, c.isStart, c.picked), c.expected)
            << c.isStart << " " << c.picked.toString().toStdString();
    }
}

// Choices are the trimmed fields of all selected points, without blanks and duplicates: " DispY "
// becomes "DispY" and the two "tilt" entries become one.
TEST(PointDetailRulesTest, metricPickerChoicesAndStart)
{
    const std::vector<MonitoringPoint> selected
        = {point("1", "A", {"tilt", " DispY "}), point("2", "B", {"dispX", "", "tilt"})};
    const QStringList choices = metricChoices(selected);
    // A plain character sort would put "DispY" first, because capitals come before small letters.
    EXPECT_EQ(choices, (QStringList {"dispX", "DispY", "tilt"})) << "sorted without regard to case";
    // A remembered metric that is still offered keeps its place; one that is gone, or none at all,
    // starts at the first entry.
    EXPECT_EQ(metricStartIndex(choices, QString("tilt")), 2);
    EXPECT_EQ(metricStartIndex(choices, QString("gone")), 0);
    EXPECT_EQ(metricStartIndex(choices, std::nullopt), 0);
    EXPECT_TRUE(metricChoices({point("3", "C")}).isEmpty());
}

TEST(PointDetailRulesTest, chartColoursAndTimeFormat)
{
    EXPECT_EQ(pointColor(0), QColor(0xFF9800)) << "orange first";
    EXPECT_EQ(pointColor(1), QColor(0x2196F3));
    EXPECT_EQ(pointColor(9), QColor(0x3F51B5));
    // Index 10 wraps round to index 0, so more than ten points still get a colour, though two
    // lines then share one.
    EXPECT_EQ(pointColor(10), pointColor(0)) << "the eleventh is orange again";

    // Point "2" has an entry without samples and point "9" has no entry; both drop out, which
    // leaves "A".
    const PointSeries series = {{"1", {{1, 1.0, "A"}}}, {"2", {}}};
    const auto withValues = pointsWithValues({point("2", "B"), point("1", "A"), point("9", "Z")}, series);
    ASSERT_EQ(withValues.size(), 1u);
    EXPECT_EQ(withValues[0].label, "A");

    // A history span of exactly 86'400'000 ms still shows the time of day; one millisecond more
    // switches to dates. Realtime needs no query for its format, and history without a query shows
    // dates.
    const struct {
        PointViewMode mode;
        std::optional<TelemetryQueryParams> query;
        const char* format;
    } formats[] = {
        {PointViewMode::realtime, std::nullopt, "HH:mm"},
        {PointViewMode::history, TelemetryQueryParams {0, 86'400'000}, "HH:mm"},
        {PointViewMode::history, TelemetryQueryParams {0, 86'400'001}, "MM-dd"},
        {PointViewMode::history, std::nullopt, "MM-dd"},
    };
    for (const auto& f : formats) {
        EXPECT_EQ(chartTimeFormat(f.mode, f.query), f.format);
    }
}

TEST(PointDetailRulesTest, pointPickerWorksOnATemporarySelection)
{
    const std::vector<MonitoringPoint> points = {point("1", "A"), point("2", "B"), point("3", "C")};
    // The selection starts with the third point ticked. Ticking "1" and "2" afterwards completes
    // it and also makes the ticking order differ from the list order.
    PointPickerSelection selection(points, {points[2]});
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(selection.total(), 3);
    EXPECT_FALSE(selection.allTicked());
    selection.toggle("1", true);
    selection.toggle("2", true);
    EXPECT_TRUE(selection.allTicked());
    const auto all = selection.confirmed();
    // The size is asserted because the next check reads the first element, which an empty result
    // would not have.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].label, "A") << "the project's order, not the order of ticking";
    selection.setAll(false);
    EXPECT_EQ(selection.count(), 0);
    EXPECT_TRUE(selection.confirmed().empty());
    selection.setAll(true);
    // Unticking one of three leaves two to confirm and clears the all-ticked state.
    selection.toggle("2", false);
    EXPECT_FALSE(selection.allTicked());
    EXPECT_EQ(selection.confirmed().size(), 2u);
}
