// The data view: value ranges, series runs, selection and tooltip, table texts, and the
// widget's own state, refresh action and coalesced rendering.
#include "app/l10n/app_localizer.h"
#include "kit/chart_canvas.h"
#include "kit/kit_time_chart.h"
#include "support/coro_test.h"
#include "ui/device_home/data_chart_view.h"
#include "ui/device_home/data_view.h"
#include "ui/device_home/logic/chart_time_format.h"
#include "ui/device_home/logic/data_series.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QDateTime>
#include <QSet>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Base of the sample times, in milliseconds since the epoch. Expected time texts are formatted
// from it at run time, not written as literals, so the tests hold in any time zone.
constexpr qint64 kT0 = 1'700'000'000'000;

// Labels, headings and messages are checked in English. The language belongs to a process-wide
// singleton, so it is set before each test and put back to zh_CN afterwards.
class DataViewTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocalizer::instance().setLanguage(Language::en_US); }
    void TearDown() override { AppLocalizer::instance().setLanguage(Language::zh_CN); }
};

// Displacement rows, newest first, one second apart; `x` and `y` oldest first.
DataRows displacementRows(const QList<DataValue>& x, const QList<DataValue>& y)
{
    DataRows rows;
    // Runs backwards because the model takes rows newest first. With three samples, row 0 is kT0 +
    // 2000 and row 2 is kT0. `y` needs at least as many values as `x`, since both are read at the
    // same index.
    for (qsizetype i = x.size() - 1; i >= 0; --i) {
        const int row = rows.addRow(kT0 + i * 1000);
        rows.setValue(row, QStringLiteral("sigmaX"), x.at(i));
        rows.setValue(row, QStringLiteral("sigmaY"), y.at(i));
    }
    return rows;
}

// Builds an input for the two displacement series, sigmaX and sigmaY, labelled X and Y. It carries
// no refresh action; tests that need one set it on the result.
DataViewInput displacementInput(DataRows rows, bool realtime = true)
{
    const SeriesSet set = displacementSeries();
    DataViewInput input;
    input.rows = std::move(rows);
    input.isRealtime = realtime;
    input.title = set.title;
    input.series = set.series;
    return input;
}

DataValue r(double v)
{
    return DataValue::real(v);
}

} // namespace

TEST_F(DataViewTest, valueRangeIsSharedByTheVisibleSeriesAndPaddedWhenFlat)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        QList<DataValue> x;
        QList<DataValue> y;
        std::optional<ValueRange> range;
    };
    // A range with some height is used as it is: 1, -2, 3 and 7 give -2 to 7. A flat one is
    // widened by a tenth of its magnitude on both sides, so 5 gives 4.5 to 5.5 and -5 gives -5.5
    // to -4.5. A tenth of zero would add nothing, so zero gets -1 to 1. The text "9" doesn't count
    // as a number, which leaves 2 alone in the fifth case.
    const Case cases[] = {
        {{r(0), r(0)}, {r(0), DataValue::integer(0)}, ValueRange {-1, 1}},
        {{r(5), r(5)}, {DataValue::integer(5), r(5)}, ValueRange {4.5, 5.5}},
        {{r(-5), r(-5)}, {r(-5), r(-5)}, ValueRange {-5.5, -4.5}},
        {{r(1), r(-2)}, {r(3), DataValue::integer(7)}, ValueRange {-2, 7}},
        // Values that are not finite numbers are left out.
        {{r(nan), r(2)}, {r(inf), DataValue::text(QStringLiteral("9"))}, ValueRange {1.8, 2.2}},
        {{DataValue(), DataValue::text(QStringLiteral("x"))}, {r(nan), DataValue()}, std::nullopt},
    };
    for (const Case& c : cases) {
        DataViewModel model;
        model.setInput(displacementInput(displacementRows(c.x, c.y)));
        const std::optional<ValueRange> range = model.valueRange();
        // Both must agree on having a range before the bounds are read, because a case without
        // finite numbers expects none.
        ASSERT_EQ(range.has_value(), c.range.has_value());
        if (range) {
            EXPECT_DOUBLE_EQ(range->min, c.range->min);
            EXPECT_DOUBLE_EQ(range->max, c.range->max);
        }
    }
}

TEST_F(DataViewTest, hidingSeriesNarrowsTheChartButNotTheTable)
{
    DataViewModel model;
    model.setInput(displacementInput(displacementRows({r(1), r(2)}, {r(10), r(20)})));
    EXPECT_EQ(model.valueRange(), (ValueRange {1, 20}));

    // Without X's 1 and 2, the range shrinks to Y's own 10 to 20.
    model.toggleHidden(QStringLiteral("sigmaX"));
    EXPECT_EQ(model.valueRange(), (ValueRange {10, 20}));
    ASSERT_EQ(model.chartSeries().size(), 1);
    EXPECT_EQ(model.chartSeries().first().field.label, QStringLiteral("Y"));
    EXPECT_EQ(model.tooltipLines(0).size(), 2); // time and Y

    model.toggleHidden(QStringLiteral("sigmaY"));
    // All series hidden is a state apart from having no data, with its own message, because the
    // user can undo it from the legend.
    EXPECT_EQ(model.chartBody(), DataViewModel::ChartBody::allHidden);
    EXPECT_EQ(
        model.chartMessage(), QStringLiteral("All data series are hidden, click the legend to toggle display status"));
    // Time, X and Y: the table ignores the hidden keys.
    EXPECT_EQ(model.tableColumnCount(), 3);
    EXPECT_EQ(model.tableHeader(1), QStringLiteral("X(mm)"));

    // The hidden keys outlive new inputs; a key the series lack does nothing.
    model.toggleHidden(QStringLiteral("sigmaY"));
    model.toggleHidden(QStringLiteral("outSideTemp"));
    model.setInput(displacementInput(displacementRows({r(3)}, {r(4)})));
    EXPECT_TRUE(model.isHidden(QStringLiteral("sigmaX")));
    ASSERT_EQ(model.visibleSeries().size(), 1);
    EXPECT_EQ(model.visibleSeries().first().key, QStringLiteral("sigmaY"));

    // One series is still visible here, so the empty rows decide the state and the message changes
    // to the one for missing data.
    model.setInput(displacementInput({}));
    EXPECT_EQ(model.chartBody(), DataViewModel::ChartBody::noData);
    EXPECT_EQ(model.chartMessage(), QStringLiteral("No data available"));
}

TEST_F(DataViewTest, seriesRunOldestFirstAndBreakAtMissingValues)
{
    DataViewModel model;
    // A text value breaks the line just as an absent value does.
    const DataValue gap = DataValue::text(QStringLiteral("n/a"));
    model.setInput(displacementInput(
        displacementRows({r(1), r(2), gap, r(4), DataValue(), r(6)}, {r(1), r(1), r(1), r(1), r(1), r(1)})));
    const QList<SeriesRuns> series = model.chartSeries();
    ASSERT_EQ(series.size(), 2);
    const QList<QList<QPointF>>& x = series.at(0).runs;
    // The samples are 1, 2, gap, 4, missing, 6, so the breaks at the third and fifth leave runs of
    // two, one and one points. Lone points are kept as runs of their own, and the point count is 2
    // + 1 + 1 = 4.
    ASSERT_EQ(x.size(), 3);
    EXPECT_EQ(x.at(0), (QList<QPointF> {{double(kT0), 1}, {double(kT0 + 1000), 2}}));
    EXPECT_EQ(x.at(1), (QList<QPointF> {{double(kT0 + 3000), 4}}));
    EXPECT_EQ(x.at(2), (QList<QPointF> {{double(kT0 + 5000), 6}}));
    EXPECT_EQ(series.at(0).pointCount, 4);
    EXPECT_EQ(series.at(1).runs.size(), 1);

    // Rows with no number for the visible series: no range and no lines.
    model.setInput(displacementInput(displacementRows({gap}, {DataValue()})));
    // A row exists, so the chart is still shown, with empty runs, instead of the message for
    // missing data.
    EXPECT_EQ(model.chartBody(), DataViewModel::ChartBody::chart);
    EXPECT_FALSE(model.valueRange());
    EXPECT_TRUE(model.chartSeries().at(0).runs.isEmpty());
}

TEST_F(DataViewTest, pointerSelectsTheNearestSampleInTimeAndTheTooltipListsIt)
{
    DataViewModel model;
    // Rows newest first: index 0 is the sample at kT0 + 2000.
    model.setInput(displacementInput(displacementRows({r(1.234), r(2), r(3)}, {DataValue(), r(-0.5), r(7)})));
    // Rows 2, 1 and 0 stand at 0, 1000 and 2000 ms after kT0. A pointer outside the samples takes
    // the nearest end. At 400 the distances are 400 and 600, so row 2 wins; at 600 they swap and
    // row 1 wins.
    EXPECT_EQ(model.nearestRow(double(kT0 - 5000)), 2);
    EXPECT_EQ(model.nearestRow(double(kT0 + 400)), 2);
    EXPECT_EQ(model.nearestRow(double(kT0 + 600)), 1);
    EXPECT_EQ(model.nearestRow(double(kT0 + 1500)), 1); // a tie takes the earlier sample
    EXPECT_EQ(model.nearestRow(double(kT0 + 99000)), 0);

    const QString time = QDateTime::fromMSecsSinceEpoch(kT0).toString(QStringLiteral("HH:mm"));
    // The tooltip rounds to two decimals, 1.234 to 1.23, and marks a missing value with a dash, so
    // each visible series keeps its line.
    EXPECT_EQ(model.tooltipLines(2),
        (QStringList {QStringLiteral("Time: ") + time, QStringLiteral("X: 1.23"), QStringLiteral("Y: -")}));
    EXPECT_EQ(model.tooltipLines(1).at(2), QStringLiteral("Y: -0.50"));
}

TEST_F(DataViewTest, tableShowsRowsInTheGivenOrderWithValuesUnrounded)
{
    // Filled by hand, because each row holds a different kind of JSON value. addRow() returns the
    // row index that setValue() needs.
    DataRows rows;
    const int newest = rows.addRow(kT0 + 1000);
    rows.setValue(newest, QStringLiteral("outSideTemp"), DataValue::fromJson(Json(21.123456789)));
    const int older = rows.addRow(kT0);
    rows.setValue(older, QStringLiteral("outSideTemp"), DataValue::fromJson(Json(5.0)));
    const int oldest = rows.addRow(kT0 - 1000);
    rows.setValue(oldest, QStringLiteral("outSideTemp"), DataValue::fromJson(Json("warm")));
    rows.addRow(kT0 - 2000); // no value at all

    const SeriesSet set = metricGroupSeries(MeasurementMetricGroup::environmentTemperature);
    DataViewModel model;
    model.setInput(DataViewInput {rows, false, set.title, set.series, {}});
    EXPECT_EQ(model.tableHeader(0), QStringLiteral("Time"));
    EXPECT_EQ(model.tableHeader(1), QStringLiteral("Ambient Temperature(°C)"));
    EXPECT_EQ(model.tableCell(0, 0),
        QDateTime::fromMSecsSinceEpoch(kT0 + 1000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The table keeps all digits, unlike the tooltip. A value also keeps its JSON kind: the float
    // 5.0 reads "5.0", while the integer 7 reads "7".
    EXPECT_EQ(model.tableCell(0, 1), QStringLiteral("21.123456789"));
    EXPECT_EQ(model.tableCell(1, 1), QStringLiteral("5.0"));
    EXPECT_EQ(model.tableCell(2, 1), QStringLiteral("warm"));
    // A row without a value still takes its place in the table, with an empty cell.
    EXPECT_EQ(model.tableCell(3, 1), QString());
    EXPECT_EQ(DataValue::fromJson(Json(7)).toText(), QStringLiteral("7"));
    EXPECT_EQ(DataValue::fromJson(Json(true)).toText(), QStringLiteral("true"));
    EXPECT_TRUE(DataValue::fromJson(Json(nullptr)).isMissing());
    EXPECT_EQ(model.heading(), QStringLiteral("Historical Data"));
    EXPECT_FALSE(model.showsRefresh());
}

TEST_F(DataViewTest, widgetKeepsItsModeAndHiddenSeriesAndRunsRefreshOnlyLive)
{
    DataView view;
    view.resize(800, 520);
    view.show();
    int refreshed = 0;
    DataViewInput live = displacementInput(displacementRows({r(1), r(2)}, {r(3), r(4)}));
    live.refreshAction = [&refreshed] { ++refreshed; };
    view.setInput(live);
    // setInput() leaves the drawing for later; flush() does it now, so the checks below see the
    // new input.
    view.flush();
    EXPECT_TRUE(view.refreshButton()->isVisible());
    view.refreshButton()->click();
    EXPECT_EQ(refreshed, 1);
    // The button names the mode it switches to, not the current one.
    EXPECT_EQ(view.modeButton()->text(), QStringLiteral("Table"));

    // The legend hides and shows series.
    ASSERT_EQ(view.legendEntries().size(), 2);
    view.legendEntries().at(0)->click();
    EXPECT_TRUE(view.model().isHidden(QStringLiteral("sigmaX")));
    EXPECT_EQ(view.chartView()->visibleLineCount(), 1);
    view.legendEntries().at(1)->click();
    EXPECT_EQ(
        view.chartMessage(), QStringLiteral("All data series are hidden, click the legend to toggle display status"));

    // Table mode survives a new input of another kind; the table shows hidden series.
    view.modeButton()->click();
    EXPECT_EQ(view.modeButton()->text(), QStringLiteral("Chart"));
    const SeriesSet env = metricGroupSeries(MeasurementMetricGroup::deviceTemperature);
    DataRows rows;
    rows.setValue(rows.addRow(kT0), QStringLiteral("cpuTemp"), r(40));
    DataViewInput history {rows, false, env.title, env.series, [&refreshed] { ++refreshed; }};
    view.setInput(history);
    view.flush();
    EXPECT_TRUE(view.model().tableMode());
    // The time column and two temperature series. The row sets just cpuTemp, which lands in column
    // 2.
    EXPECT_EQ(view.tableView()->model()->columnCount(), 3);
    EXPECT_EQ(
        view.tableView()->model()->data(view.tableView()->model()->index(0, 2)).toString(), QStringLiteral("40.0"));
    EXPECT_FALSE(view.refreshButton()->isVisible());
    // click() on a hidden button still emits clicked(), so the view itself has to hold back the
    // action while the input isn't live, although this input carries one.
    view.refreshButton()->click();
    EXPECT_EQ(refreshed, 1);

    view.setInput(DataViewInput {{}, false, env.title, env.series, {}});
    view.flush();
    EXPECT_TRUE(view.showsTableEmptyState());
}

TEST_F(DataViewTest, inputsFasterThanFramesAreRenderedOncePerFrameFromTheNewest)
{
    DataView view;
    view.resize(800, 520);
    view.show();
    view.setInput(displacementInput(displacementRows({r(0)}, {r(0)})));
    view.flush();
    const int before = view.renderCount();
    // The loop never returns to the event loop, so no frame can be drawn between the inputs.
    for (int i = 1; i <= 200; ++i) {
        view.setInput(displacementInput(displacementRows({r(i), r(i + 1)}, {r(-i), r(0)})));
    }
    EXPECT_EQ(view.renderCount(), before) << "nothing is drawn while inputs keep coming in one turn";
    // Waiting runs the event loop, which lets the pending frame be drawn.
    EXPECT_TRUE(testsupport::waitUntil([&view] { return !view.renderPending(); }));
    // 200 inputs cost a single render.
    EXPECT_EQ(view.renderCount(), before + 1);
    // The last input, i = 200, has X at 200 and 201 and Y at -200 and 0. The axis may reach past
    // the data, so the checks only ask that it covers -200 to 201.
    EXPECT_EQ(view.chartView()->valueAxisRange().second >= 201, true);
    EXPECT_LE(view.chartView()->valueAxisRange().first, -200);
}

TEST_F(DataViewTest, hoveringTheChartSelectsTheSampleUnderThePointer)
{
    DataView view;
    view.resize(800, 520);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setInput(displacementInput(displacementRows({r(1), r(5), r(2)}, {r(2), r(3), r(4)})));
    view.flush();
    DataChartView* chart = view.chartView();
    // The chart lays itself out in the event loop; point at the sample once it has.
    QPointF at;
    // Each attempt asks for the position anew and moves the pointer there, since a position read
    // before the layout would point elsewhere. The last one stays in `at` for the wheel event
    // below.
    const bool selected = testsupport::waitUntil([chart, &at] {
        at = chart->positionOf(double(kT0 + 1000), 5);
        QTest::mouseMove(chart->viewport(), at.toPoint());
        return chart->selectedRow().has_value();
    });
    ASSERT_TRUE(selected);
    EXPECT_EQ(*chart->selectedRow(), 1);
    EXPECT_EQ(chart->tooltipLines().at(1), QStringLiteral("X: 5.00"));

    // A wheel turn zooms the time axis and is not handed on.
    const auto before = chart->timeRange();
    // An angle delta of 120 is one notch of a common mouse wheel.
    QWheelEvent wheel(at, chart->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(chart->viewport(), &wheel);
    // An accepted event doesn't go on to the parent widgets, so a scrolling page around the chart
    // stays still while the chart zooms.
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_LT(chart->timeRange().second - chart->timeRange().first, before.second - before.first);
}

TEST(ChartTimeFormat, labelsCarrySecondsAndMillisecondsWhenTicksAreThatClose)
{
    // What counts is the distance between ticks, the span divided by one less than their number.
    // 300,000 ms over 5 gaps is a full minute, so HH:mm is enough; 299,000 gives 59.8 s and needs
    // seconds. 5,000 gives a full second, while 4,000 gives 800 ms and needs milliseconds. A
    // single tick has no gap, so the division must not be made for it.
    const struct {
        double spanMs;
        int ticks;
        const char* format;
    } cases[] = {
        {3'600'000, 6, "HH:mm"}, // an hour: 12 minutes apart
        {300'000, 6, "HH:mm"}, // five minutes: one minute apart
        {299'000, 6, "HH:mm:ss"}, {60'000, 6, "HH:mm:ss"}, // a one-minute live window: 12 s apart
        {5'000, 6, "HH:mm:ss"}, {4'000, 6, "HH:mm:ss.zzz"}, {1'000, 6, "HH:mm:ss.zzz"}, {0, 6, "HH:mm:ss.zzz"},
        {600'000, 1, "HH:mm"}, // a lone label
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chartTimeFormat(c.spanMs, c.ticks), QString::fromLatin1(c.format)) << c.spanMs << " " << c.ticks;
    }
    // Neighbouring labels of short windows never read the same.
    for (double span : {60'000.0, 10'000.0, 2'500.0, 1'000.0, 299'999.0}) {
        const QString format = chartTimeFormat(span, 6);
        for (int i = 0; i < 5; ++i) {
            // The 37 ms keep the labels off whole seconds. The span of 299,999 ms is the tight
            // case: its steps are just under a minute, so two neighbours could share the same
            // HH:mm.
            const double t = double(kT0) + 37 + span * i / 5;
            EXPECT_NE(chartTimeLabel(t, format), chartTimeLabel(t + span / 5, format)) << span;
        }
    }
}

TEST_F(DataViewTest, aZoomedLiveChartOffersTheWayBackAndTheRefreshTakesIt)
{
    DataView view;
    view.resize(800, 520);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // A live minute of samples, 10 s apart.
    QList<DataValue> xs;
    for (int i = 0; i < 7; ++i) {
        xs << r(i);
    }
    DataRows minute;
    // Rows go in newest first, as the model expects. Each value equals its sample index, so the
    // sample at 30 s has the value 3.
    for (int i = 6; i >= 0; --i) {
        const int row = minute.addRow(kT0 + i * 10'000);
        minute.setValue(row, QStringLiteral("sigmaX"), xs.at(i));
        minute.setValue(row, QStringLiteral("sigmaY"), xs.at(i));
    }
    int refreshed = 0;
    DataViewInput live = displacementInput(minute);
    live.refreshAction = [&refreshed] { ++refreshed; };
    view.setInput(live);
    view.flush();
    DataChartView* chart = view.chartView();
    // Positions mean nothing until the chart has been laid out, so wait for the first sample to
    // get a place to the right of the edge.
    ASSERT_TRUE(testsupport::waitUntil([chart] { return chart->positionOf(double(kT0), 0).x() > 0; }));
    EXPECT_TRUE(chart->following());
    EXPECT_FALSE(chart->followButton()->isVisible());
    const QStringList ticks = chart->timeTickLabels();
    // A set drops duplicates, so equal sizes mean that no two tick labels read the same.
    EXPECT_EQ(QSet<QString>(ticks.begin(), ticks.end()).size(), ticks.size()) << ticks.join(u' ').toStdString();

    // One wheel turn zooms: the chart stays on that window and says how to get back.
    const QPointF at = chart->positionOf(double(kT0 + 30'000), 3);
    // One notch with the pointer on the middle sample of the minute.
    QWheelEvent wheel(at, chart->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(chart->viewport(), &wheel);
    EXPECT_FALSE(chart->following());
    EXPECT_TRUE(chart->followButton()->isVisible());
    const auto zoomed = chart->timeRange();
    // The same input again stands for the next live update. A chart that follows would go back to
    // the whole range here.
    view.setInput(live);
    view.flush();
    EXPECT_EQ(chart->timeRange(), zoomed) << "zoom and pan stay while data comes in";

    // The refresh action returns to following, as does the control.
    view.refreshButton()->click();
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(chart->following());
    EXPECT_FALSE(chart->followButton()->isVisible());
    QCoreApplication::sendEvent(chart->viewport(), &wheel);
    EXPECT_FALSE(chart->following());
    chart->followButton()->click();
    EXPECT_TRUE(chart->following());
    // Following shows the whole input again, from the first sample at kT0 to the last one 60 s
    // later.
    EXPECT_EQ(chart->timeRange(), (std::pair<double, double>(double(kT0), double(kT0 + 60'000))));

    // History is zoomed the same way but offers no live control.
    view.setInput(displacementInput(minute, false));
    view.flush();
    QCoreApplication::sendEvent(chart->viewport(), &wheel);
    EXPECT_FALSE(chart->following());
    EXPECT_FALSE(chart->followButton()->isVisible());
}

TEST_F(DataViewTest, longRunsAreThinnedPerColumnKeepingTheirExtremes)
{
    QList<QPointF> run;
    for (int i = 0; i < 3000; ++i) {
        // A sine wave with one spike up at 1234 and one down at 2222. Thinning that just took
        // points at a fixed step could lose both.
        run.append(QPointF(i * 200.0, std::sin(i / 37.0) + (i == 1234 ? 5 : 0) - (i == 2222 ? 7 : 0)));
    }
    const QList<QPointF> thin = decimatedRun(run, 100);
    // 3000 points for 100 columns: the bound leaves room for two points per column plus the two
    // ends, 2 * 100 + 2 = 202.
    EXPECT_LE(thin.size(), 202);
    EXPECT_EQ(thin.first(), run.first());
    EXPECT_EQ(thin.last(), run.last());
    EXPECT_TRUE(thin.contains(run.at(1234)));
    EXPECT_TRUE(thin.contains(run.at(2222)));
    // A column's highest point can come before or after its lowest, so the kept points must still
    // be put out in time order, or the line would run backwards.
    EXPECT_TRUE(std::is_sorted(thin.begin(), thin.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); }));
    const QList<QPointF> few = run.mid(0, 150);
    EXPECT_EQ(decimatedRun(few, 100), few) << "short runs stay whole";
}

TEST_F(DataViewTest, withoutTheChartModuleTheChartsPlaceSaysWhyAndTheRestWorks)
{
    // The module path outlives each view, so it is saved here and put back after the loop. The
    // checks in between are EXPECTs, which carry on after a failure, so the path is restored even
    // then.
    const QString shipped = chartModulePath();
    for (const QString& path :
        {QStringLiteral("/nonexistent/libwy_charts.so"), QStringLiteral("relative/libwy_charts.so")}) {
        SCOPED_TRACE(path.toStdString());
        // Set before the view is made, so that its chart meets the bad path from the start.
        setChartModulePath(path);
        DataView view;
        view.resize(800, 520);
        view.show();
        view.setInput(displacementInput(displacementRows({r(1), r(2)}, {r(3), r(4)})));
        view.flush();
        DataChartView* chart = view.chartView();
        EXPECT_TRUE(chart->unavailableText().startsWith(QStringLiteral("The chart cannot be shown: ")))
            << chart->unavailableText().toStdString();
        EXPECT_TRUE(chart->unavailableText().contains(path));
        EXPECT_EQ(chart->visibleLineCount(), 0);
        // Pointer and wheel over the chart's place do nothing, the legend and the table work.
        QTest::mouseMove(chart->viewport(), QPoint(100, 100));
        QWheelEvent wheel(QPointF(100, 100), chart->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
            QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(chart->viewport(), &wheel);
        // With no chart to map the pointer to a time, no row gets selected.
        EXPECT_FALSE(chart->selectedRow());
        view.legendEntries().at(0)->click();
        EXPECT_TRUE(view.model().isHidden(QStringLiteral("sigmaX")));
        view.modeButton()->click();
        view.flush();
        EXPECT_TRUE(view.model().tableMode());
        EXPECT_EQ(view.tableView()->model()->rowCount(), 2);

        // The view is already on screen, so its message has to follow a change of language without
        // a new input. English is put back because the next round compares English text.
        AppLocalizer::instance().setLanguage(Language::ru_RU);
        EXPECT_TRUE(chart->unavailableText().startsWith(QStringLiteral("Не удалось показать график: ")));
        AppLocalizer::instance().setLanguage(Language::en_US);
    }
    setChartModulePath(shipped);
    // A view made after the path is restored has its chart again, so there is no reason to show.
    DataView shown;
    EXPECT_EQ(shown.chartView()->unavailableText(), QString());
}
