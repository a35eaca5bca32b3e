// The overview tab's rules (rows shown, the measurement button, synchronising, the first
// target, the manager page by model) and the app bar's cloud status reads.
#include "app/device_page/cloud_status_refresher.h"
#include "app/l10n/app_localizer.h"
#include "support/coro_test.h"
#include "ui/device_home/logic/overview_rules.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Feeds hand-built chart states, attributes and target lists to the overview's free functions,
// then drives a CloudStatusRefresher through a scripted reader. The row tests pass a fixed `now`,
// so what lies inside a live window depends on arithmetic and not on the clock. In the refresher
// test, scriptedRead waits 30 ms before it answers or throws, which leaves time to look at the
// refresher in the middle of a read. That test's steps build on each other: the state kept after
// the last failure is the one the good read before it left.
ChartRecord envRecord(qint64 ts, Json values)
{
    return ChartRecord {ts, JsonValue(values)};
}

} // namespace

TEST(OverviewRulesTest, EnvironmentRowsNeedANumberPerSeriesAndTemperaturesAboveAbsoluteZero)
{
    const qint64 now = 10'000'000;
    MeasurementChartState state;
    state.chartQuery.chartType = MeasurementType::environment;
    state.chartQuery.chartMetricGroup = MeasurementMetricGroup::environmentTemperature;
    state.chartQuery.isRealtime = true;
    state.chartQuery.rangeDuration = 60s;
    // Two of the six records survive. With a 60 s window the cut lies at now - 60'000, so the
    // first record is too old. -273 is dropped while -272.9 stays, the string "21" is not
    // converted to a number, and the outSideWet record has no outSideTemp to show. The records go
    // in oldest first and the rows come out newest first.
    state.envChartData = {
        envRecord(now - 120'000, Json {{"outSideTemp", 20}}), // outside the live window
        envRecord(now - 5000, Json {{"outSideTemp", -273}}),
        envRecord(now - 4000, Json {{"outSideTemp", -272.9}}),
        envRecord(now - 3000, Json {{"outSideTemp", "21"}}),
        envRecord(now - 2000, Json {{"outSideWet", 40}}),
        envRecord(now - 1000, Json {{"outSideTemp", 22.5}}),
    };
    const DataRows rows = environmentRows(state, MeasurementMetricGroup::environmentTemperature, now);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.timestampMs(0), now - 1000) << "newest first";
    EXPECT_EQ(rows.timestampMs(1), now - 4000);

    // Leaving realtime switches the source from envChartData to historyData. Both history records
    // are less than a second old, so the temperature limit alone decides: -300 goes and 1 stays.
    state.chartQuery.isRealtime = false;
    state.historyData
        = {envRecord(now - 100, Json {{"outSideTemp", -300}}), envRecord(now - 200, Json {{"outSideTemp", 1}})};
    EXPECT_EQ(environmentRows(state, MeasurementMetricGroup::environmentTemperature, now).size(), 1)
        << "history rows are filtered the same way";
}

TEST(OverviewRulesTest, DisplacementRowsAreTheTargetsLivePointsWithinTheWindow)
{
    const qint64 now = 10'000'000;
    MeasurementChartState state;
    state.chartQuery.rangeDuration = 10s;
    state.chartQuery.targetId = QStringLiteral("A");
    auto live = std::make_shared<LiveDisplacement>(MeasurementChartState::kMaxPointsPerTarget);
    LiveSeries& a = live->seriesFor(QStringLiteral("A"));
    // This point is 20 s old against a 10 s window, so it must not become a row.
    a.append(now - 20'000, Json(1), Json(2));
    a.append(now - 2000, Json(3), Json(4.0));
    a.append(now - 1000, Json(5.5), Json("n/a"));
    // B's point is newer than both of A's, so a mix-up of targets would show at once as a first
    // row at now - 500.
    live->seriesFor(QStringLiteral("B")).append(now - 500, Json(7), Json(8));
    state.chartData = live;
    const DataRows rows = displacementRows(state, now);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.timestampMs(0), now - 1000);
    // Values keep the form they came in.
    const QString x = QStringLiteral("sigmaX"), y = QStringLiteral("sigmaY");
    EXPECT_EQ(rows.value(0, x), DataValue::real(5.5));
    EXPECT_EQ(rows.value(0, y), DataValue::text(QStringLiteral("n/a")));
    EXPECT_EQ(rows.value(1, x), DataValue::integer(3));
    // Compared as text because the number must come out as "4.0" and not "4"; the integer 3 in the
    // same row stays an integer. Unlike the environment rows, a string such as "n/a" is kept as a
    // value too.
    EXPECT_EQ(rows.value(1, y).toText(), QStringLiteral("4.0"));
    state.chartQuery.targetId = QStringLiteral("none");
    EXPECT_TRUE(displacementRows(state, now).isEmpty());
}

TEST(OverviewRulesTest, ButtonsFirstTargetAndManagerPages)
{
    EXPECT_FALSE(measurementButtonStarts(std::nullopt)) << "\"Stop\" before the attributes arrive";
    WyDeviceAttribute attributes;
    attributes.wyDeviceStatus = WyDeviceStatus::idle;
    EXPECT_TRUE(measurementButtonStarts(attributes));
    attributes.wyDeviceStatus = WyDeviceStatus::measuring;
    EXPECT_FALSE(measurementButtonStarts(attributes));
    EXPECT_FALSE(canSynchronize(QString())) << "reached only through the platform";
    EXPECT_TRUE(canSynchronize(QStringLiteral("http://127.0.0.1:9999")));

    ChartQueryData1 opening;
    Target first;
    first.targetId = QStringLiteral("T1");
    Target second;
    second.targetId = QStringLiteral("T2");
    // The choice follows list order, so T1 wins over T2. An empty list and a query that already
    // names a target both give no new query.
    const auto chosen = firstTargetQuery(opening, {first, second});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->targetId, QStringLiteral("T1"));
    EXPECT_FALSE(firstTargetQuery(opening, {}));
    opening.targetId = QStringLiteral("T2");
    EXPECT_FALSE(firstTargetQuery(opening, {first})) << "the query already has a target";

    struct Case {
        const char* model;
        TargetManagerFamily family;
        bool warns;
    };
    // The model's case does not matter, as "j3" shows. Empty and unknown models share the fixed
    // family with M4R, so the family alone cannot tell a known model from a fallback;
    // warnsAboutModel makes that difference.
    for (const Case& c : {Case {"j3", TargetManagerFamily::motorisedSingleCamera, false},
             Case {"Z5", TargetManagerFamily::motorisedSingleCamera, false},
             Case {"J4R8Q", TargetManagerFamily::motorisedTwoCameras, false},
             Case {"M4R", TargetManagerFamily::fixed, false}, Case {"", TargetManagerFamily::fixed, true},
             Case {"X9", TargetManagerFamily::fixed, true}}) {
        EXPECT_EQ(targetManagerFamily(QString::fromLatin1(c.model)), c.family) << c.model;
        EXPECT_EQ(warnsAboutModel(QString::fromLatin1(c.model)), c.warns) << c.model;
    }
}

namespace {

// A reader the test answers by hand.
struct ScriptedReader {
    int calls = 0;
    bool fail = false;
    CloudStatusReading reading;
};

// The coroutine keeps the pointer in its frame across the wait, so the script must outlive each
// task made from it.
QCoro::Task<CloudStatusReading> scriptedRead(ScriptedReader* script)
{
    // Counted before the wait, so a read shows up as soon as it starts.
    ++script->calls;
    QTimer gate;
    gate.setSingleShot(true);
    gate.start(30);
    co_await gate;
    // Looked at after the wait: a test that changes the script while a read is pending changes
    // that read's outcome.
    if (script->fail) {
        throw std::runtime_error("unreachable");
    }
    co_return script->reading;
}

} // namespace

TEST(CloudStatusRefresherTest, OneReadAtATimeAndAFailureKeepsTheLastKnownState)
{
    ScriptedReader script;
    script.fail = true;
    // The lambda is no coroutine itself; it hands the script's address to scriptedRead, so nothing
    // depends on its captures after it returns.
    CloudStatusRefresher refresher([&script] { return scriptedRead(&script); }, 1h);
    // A QCoro task runs at once up to its first suspension, so the reader is already waiting at
    // its gate when refresh() returns. Keeping the task lets the test finish this read later.
    QCoro::Task<> first = refresher.refresh();
    EXPECT_TRUE(refresher.fields().loading);
    testsupport::runTask(refresher.refresh());
    EXPECT_EQ(script.calls, 1) << "a tick while a read runs is dropped";
    testsupport::runTask(std::move(first));
    // The fields are the two slots, then loading, then failed. Nothing was ever read, so the slots
    // stay empty instead of turning false.
    EXPECT_EQ(refresher.fields(), (CloudFields {std::nullopt, std::nullopt, false, true}));

    script.fail = false;
    script.reading = {false, true};
    testsupport::runTask(refresher.refresh());
    // A good read also clears the failed flag of the read before it.
    EXPECT_EQ(refresher.fields(), (CloudFields {false, true, false, false}));

    script.fail = true;
    testsupport::runTask(refresher.refresh());
    EXPECT_EQ(refresher.fields(), (CloudFields {false, true, false, true})) << "the slots keep their last reads";
}

TEST(CloudStatusRefresherTest, ReadingsLackingASlotCountItAsDisconnected)
{
    EXPECT_EQ(CloudStatusReading::fromJson(Json::parse(R"({"cloud1": true})")), (CloudStatusReading {true, false}));
    EXPECT_EQ(CloudStatusReading::fromJson(Json::object()), (CloudStatusReading {}));
    // A missing slot is tolerated, but a slot of the wrong type is an error and does not count as
    // false.
    EXPECT_THROW(CloudStatusReading::fromJson(Json::parse(R"({"cloud2": "yes"})")), JsonReadError);
}
