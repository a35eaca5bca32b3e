// A point data page's series against the simulated platform: history requests for all
// selected points, live values through one subscription per point, and the counters
// that drop every answer and live event of an older reload.
#include "projects_fixture.h"

#include "ui/projects/logic/point_csv_download.h"
#include "ui/projects/logic/point_telemetry.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace brenmor_client;
using namespace projectstest;
using platformsim::SimRequest;
using platformsim::SimResponse;
using testsupport::waitUntil;

namespace {

// Every point offers this one metric, so a selection made without naming a metric settles on it.
MonitoringPoint point(const QString& id, const QString& label)
{
    MonitoringPoint p;
    p.id = AssetId(id);
    p.label = label;
    p.fields = {QStringLiteral("displacementX")};
    return p;
}

// The points share the label "Portal" on purpose, so their series have to be told apart by id. No
// metric is chosen and the settings are left at their defaults, which is realtime.
class PointTelemetryTest : public ProjectsSimTest {
protected:
    void SetUp() override
    {
        ProjectsSimTest::SetUp();
        telemetry = std::make_unique<PointTelemetry>(platform());
        telemetry->setSelection({point(kPortalEast, "Portal"), point(kPortalWest, "Portal")}, std::nullopt);
    }

    void TearDown() override
    {
        // The telemetry object works on the fixture's platform, so it has to go before the base
        // class takes that down.
        telemetry.reset();
        ProjectsSimTest::TearDown();
    }

    // This only changes the settings; requests go out with the reload() that follows. The interval
    // is not set here, so aggregated reads use the settings' default.
    void historyOver(QDateTime start, QDateTime end, PointAggregation aggregation = PointAggregation::none)
    {
        PointTelemetrySettings settings;
        settings.mode = PointViewMode::history;
        settings.preset = QStringLiteral("custom");
        settings.customStart = start;
        settings.customEnd = end;
        settings.aggregation = aggregation;
        telemetry->setSettings(settings);
    }

    // Counts and positions in these tests refer to history reads alone, so other requests the
    // simulator has recorded are filtered out by path.
    std::vector<SimRequest> historyRequests() const
    {
        std::vector<SimRequest> out;
        for (const auto& r : sim.requests()) {
            if (r.path.endsWith(QStringLiteral("/values/timeseries"))) {
                out.push_back(r);
            }
        }
        return out;
    }

    static QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

    std::unique_ptr<PointTelemetry> telemetry;
};

// Timestamp of the first seeded value; the east portal's second one follows a minute later.
constexpr qint64 kSeedTs = 1735689600000;

} // namespace

TEST_F(PointTelemetryTest, historyOfAllSelectedPointsWithTheirKeys)
{
    // The range opens a second before the first seeded value and spans 3601000 ms, well under a
    // day, which the check on lastQuery() relies on.
    historyOver(at(kSeedTs - 1000), at(kSeedTs + 3600000));
    telemetry->reload();
    // Loading is set within reload() itself, before any answer. Without that, the wait below could
    // end at once on an empty series.
    EXPECT_TRUE(telemetry->loading());
    ASSERT_TRUE(waitUntil([&] { return !telemetry->loading(); }));
    const PointSeries& series = telemetry->series();
    ASSERT_EQ(series.size(), 2u);
    // Same labels: each key carries the first 8 characters of its point's id.
    EXPECT_EQ(series.at(kPortalEast),
        (std::vector<TelemetryPoint> {
            {kSeedTs, 1.1, "Portal (a2000000)"}, {kSeedTs + 60000, 1.2345, "Portal (a2000000)"}}));
    ASSERT_EQ(series.at(kPortalWest).size(), 1u);
    EXPECT_EQ(series.at(kPortalWest)[0].value, 0.75) << "a numeric text is read as a number";
    EXPECT_EQ(telemetry->metric(), QStringLiteral("displacementX"));
    ASSERT_TRUE(telemetry->lastQuery().has_value());
    EXPECT_TRUE(telemetry->lastQuery()->isWithinOneDay());

    const auto requests = historyRequests();
    // Each point is asked for separately. Without aggregation the interval is sent as 0 and the
    // limit of 5000 bounds the answer.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("agg")), QStringLiteral("NONE"));
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("interval")), QStringLiteral("0"));
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("limit")), QStringLiteral("5000"));
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("keys")), QStringLiteral("displacementX"));
}

TEST_F(PointTelemetryTest, anOlderHistoryAnswerIsDroppedAndAnEmptyRangeAsksNothing)
{
    // The east answer is held back for 300 ms, so it is still on its way when the second reload
    // begins.
    sim.delayNext(QStringLiteral("GET"),
        QStringLiteral("/api/plugins/telemetry/ASSET/") + kPortalEast + QStringLiteral("/values/timeseries"), 300);
    historyOver(at(kSeedTs - 1000), at(kSeedTs + 3600000), PointAggregation::average);
    telemetry->reload();
    const auto first = telemetry->generations().history();
    historyOver(at(kSeedTs), at(kSeedTs)); // equal times: an empty range
    telemetry->reload();
    // The counter moves on even though the empty range sends no request. The late answer belongs
    // to the older count and is dropped for that reason.
    EXPECT_NE(telemetry->generations().history(), first);
    EXPECT_FALSE(telemetry->loading());
    // Waits longer than the 300 ms delay, so the old answer has had time to arrive before the
    // series is checked.
    testsupport::spinEventLoop(std::chrono::milliseconds(500));
    EXPECT_TRUE(telemetry->series().empty()) << "the late answer of the first range is not shown";
    EXPECT_FALSE(telemetry->lastQuery().has_value());
    EXPECT_EQ(historyRequests().size(), 2u) << "only the first reload asked";
    // An aggregated read does send an interval, here 2 hours. The range is shorter than one such
    // step, so the limit on the number of intervals does not lengthen it.
    EXPECT_EQ(historyRequests()[0].queryValue(QStringLiteral("interval")), QStringLiteral("7200000"));
}

TEST_F(PointTelemetryTest, aFailedHistoryRequestEmptiesTheSeriesAndIsToldOnce)
{
    QSignalSpy problems(telemetry.get(), &PointTelemetry::problem);
    // Only the west request fails. The east one is answered normally, yet the series ends up
    // empty, so a reload shows all the selected points or none of them.
    sim.failNext(QStringLiteral("GET"),
        QStringLiteral("/api/plugins/telemetry/ASSET/") + kPortalWest + QStringLiteral("/values/timeseries"),
        SimResponse::platformError(500, QStringLiteral("too many"), 2));
    historyOver(at(kSeedTs - 1000), at(kSeedTs + 3600000));
    telemetry->reload();
    ASSERT_TRUE(waitUntil([&] { return !telemetry->loading(); }));
    EXPECT_TRUE(telemetry->series().empty());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0][0].value<PointTelemetry::Problem>(), PointTelemetry::Problem::historyFailed);
}

TEST_F(PointTelemetryTest, liveValuesArriveInFlushesAndAnErrorUpdateIsToldOnce)
{
    QSignalSpy problems(telemetry.get(), &PointTelemetry::problem);
    telemetry->reload(); // realtime, latest
    // Both subscriptions have to be in place before values are pushed, and there is one for each
    // point.
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 2; }));
    const auto subscriptions = sim.wsSubscriptions();
    EXPECT_EQ(subscriptions[0].entityType, QStringLiteral("ASSET"));
    EXPECT_EQ(subscriptions[0].keys, QStringList {QStringLiteral("displacementX")});

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    sim.pushTelemetry(QStringLiteral("ASSET"), kPortalEast, Json {{"displacementX", 2.5}}, now);
    // The timestamps rise by a millisecond, so the three values stay distinct and their order is
    // certain.
    sim.pushTelemetry(QStringLiteral("ASSET"), kPortalEast, Json {{"displacementX", "true"}}, now + 1);
    sim.pushTelemetry(QStringLiteral("ASSET"), kPortalEast, Json {{"displacementX", "n/a"}}, now + 2);
    // Only two of the three pushed values are numbers, so a size of 3 also takes in a value
    // delivered before them. The checks therefore count from the end of the series.
    ASSERT_TRUE(waitUntil([&] {
        const auto it = telemetry->series().find(kPortalEast);
        return it != telemetry->series().end() && it->second.size() >= 3;
    }));
    const auto& east = telemetry->series().at(kPortalEast);
    EXPECT_EQ(east[east.size() - 2].value, 2.5);
    EXPECT_EQ(east.back().value, 1.0) << "\"true\" is drawn as 1; \"n/a\" is dropped";
    EXPECT_FALSE(telemetry->loading());

    // The error goes to one subscription by its command id, and its text is passed on with the
    // signal for display.
    sim.pushErrorUpdate(subscriptions[0].cmdId, 7, QStringLiteral("No permission"));
    ASSERT_TRUE(waitUntil([&] { return problems.size() == 1; }));
    EXPECT_EQ(problems[0][0].value<PointTelemetry::Problem>(), PointTelemetry::Problem::subscriptionFailed);
    EXPECT_EQ(problems[0][1].toString(), QStringLiteral("No permission"));

    // Switching to history ends every subscription; live values after it change nothing.
    historyOver(at(kSeedTs - 1000), at(kSeedTs + 3600000));
    telemetry->reload();
    // Waits for both effects of the switch, as the subscriptions end and the history answer
    // arrives independently of each other.
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().empty() && !telemetry->loading(); }));
    sim.pushTelemetry(QStringLiteral("ASSET"), kPortalEast, Json {{"displacementX", 99}}, now + 5);
    // Live values are shown in batches, so the wait has to be longer than one flush period; a
    // value wrongly kept would have appeared by then.
    testsupport::spinEventLoop(std::chrono::milliseconds(PointTelemetry::kFlushMs + 200));
    EXPECT_EQ(telemetry->series().at(kPortalEast).size(), 2u) << "the history answer stays";
    EXPECT_EQ(problems.size(), 1);
}

TEST_F(PointTelemetryTest, ninetyDaysAggregatedByDayOrCutAtTheValueLimit)
{
    // One value every 10 minutes is 144 a day, or about 12960 in 90 days, well above the limit of
    // 5000 that the second half of the test runs into.
    sim.generateSeries(QStringLiteral("ASSET"), kPortalEast, QStringLiteral("displacementX"), 90, 10 * 60 * 1000);
    telemetry->setSelection({point(kPortalEast, "East")}, std::nullopt);
    PointTelemetrySettings settings;
    settings.mode = PointViewMode::history;
    settings.preset = QStringLiteral("90d");
    settings.aggregation = PointAggregation::max;
    settings.intervalMs = 24 * 3600 * 1000;
    telemetry->setSettings(settings);
    telemetry->reload();
    ASSERT_TRUE(waitUntil([&] { return !telemetry->loading(); }));
    const auto& daily = telemetry->series().at(kPortalEast);
    // The count may be off by one either way, since the number of daily steps depends on where the
    // current time falls in the day.
    EXPECT_GE(daily.size(), 89u);
    EXPECT_LE(daily.size(), 91u);
    EXPECT_TRUE(std::is_sorted(
        daily.begin(), daily.end(), [](const TelemetryPoint& a, const TelemetryPoint& b) { return a.ts < b.ts; }));
    EXPECT_EQ(historyRequests().back().queryValue(QStringLiteral("agg")), QStringLiteral("MAX"));

    // The interval stays at one day in the settings, but without aggregation the raw values are
    // read and the limit applies.
    settings.aggregation = PointAggregation::none;
    telemetry->setSettings(settings);
    telemetry->reload();
    ASSERT_TRUE(waitUntil([&] { return !telemetry->loading(); }));
    const auto& raw = telemetry->series().at(kPortalEast);
    ASSERT_EQ(raw.size(), 5000u) << "the newest 5000 values";
    // The values are 10 minutes apart, so with a minute to spare the last one has to be this
    // recent. It shows that the cut took away the oldest values, not the newest.
    EXPECT_GT(raw.back().ts, QDateTime::currentMSecsSinceEpoch() - 11 * 60 * 1000);
}

TEST(PointCsvDownloadTest, checksThenWritesWhatIsShownIntoTheProjectsFolder)
{
    const PointSeries shown = {{"p", {{kSeedTs, 1.5, "=P1"}}}};
    // The checks have an order: loading is reported even when a metric and values are there. A
    // series whose points hold no values counts as no data.
    EXPECT_EQ(checkPointDownload(true, QString("dx"), shown), PointDownloadProblem::loading);
    EXPECT_EQ(checkPointDownload(false, std::nullopt, shown), PointDownloadProblem::noMetric);
    EXPECT_EQ(checkPointDownload(false, QString("dx"), {{"p", {}}}), PointDownloadProblem::noData);
    EXPECT_EQ(checkPointDownload(false, QString("dx"), shown), std::nullopt);

    QTemporaryDir save;
    ASSERT_TRUE(save.isValid());
    const QDateTime now(QDate(2025, 3, 7), QTime(9, 0));
    // The same download runs twice with the same date. The second gets the suffix _2, so the first
    // file is not overwritten.
    for (const char* expected : {"Dam_dx_2025-03-07.csv", "Dam_dx_2025-03-07_2.csv"}) {
        const CsvSaveResult result = testsupport::runTask(
            downloadPointCsv(save.path(), kDam, QStringLiteral(" Dam "), QStringLiteral("dx"), shown, now));
        EXPECT_TRUE(result.success) << result.message.toStdString();
        QFile file(QDir(save.path()).filePath(kDam + QLatin1Char('/') + QLatin1String(expected)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << expected;
        // The file lies in a folder named after the project id, while its name uses the trimmed
        // project name. The label "=P1" is written with a leading apostrophe, so that a
        // spreadsheet takes it as text and not as a formula.
        EXPECT_TRUE(file.readAll().startsWith("monitoring_point ,metric,ts,value\n'=P1,dx,"));
    }
    // The id becomes a folder name, and ".." would lead out of the save folder. The refusal comes
    // back as a result with a message, in the same form as a success.
    const CsvSaveResult refused = testsupport::runTask(
        downloadPointCsv(save.path(), QStringLiteral(".."), QStringLiteral("Dam"), QStringLiteral("dx"), shown, now));
    EXPECT_FALSE(refused.success) << "a project id is never a path";
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("保存失败: ")));
}
