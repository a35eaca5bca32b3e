// The measurement chart state holder: live series, live environment records and
// history loads from the device's stores.
#include "state/measurement_chart_bloc.h"
#include "state_test_fixture.h"

#include "storage/envstatus_repository.h"
#include "storage/sqlite_database.h"

#include <limits>
#include <thread>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

namespace {

using Recorder = StateRecorder<MeasurementChartBloc, MeasurementChartState>;

// The time, in milliseconds since the epoch, at which the fixture's clock starts.
constexpr std::int64_t kNow = 1'735'700'000'000;

// Wraps the items in the message form that displacementUpdateData reads.
Json displacements(const Json& items)
{
    // A brace list of pairs that begin with text becomes a JSON object, so this is a map with one
    // key and not a nested array.
    return Json {{"Displacements", items}};
}

// sigmaY is the negative of sigmaX, so a mix-up of the two axes shows in the checks.
Json point(const char* target, std::int64_t ts, double x)
{
    return Json {{"targetId", target}, {"ts", ts}, {"sigmaX", x}, {"sigmaY", -x}};
}

Json environment(const Json& record)
{
    return Json {{"DeviceEnvStatus", record}};
}

QDateTime at(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// Holds one chart state holder with a clock the test can move, and helpers that build history
// queries and put rows into the device's store.
class MeasurementChartBlocTest : public StateTest {
protected:
    void TearDown() override
    {
        // The holder works with the database worker, so it goes before the base class closes the
        // databases.
        bloc.reset();
        StateTest::TearDown();
    }

    ChartQueryData1 history(MeasurementType type, std::int64_t start, std::int64_t end) const
    {
        // Only the named fields change; the rest keeps the values of the initial live query, among
        // them no target, which selects the records of every target.
        ChartQueryData1 query = ChartQueryData1::initial(at(kNow)).copyWith(
            {.chartType = type, .isRealtime = false, .startTime = at(start), .endTime = at(end)});
        return query;
    }

    void storeDisplacement(const QString& target, std::int64_t ts, double x)
    {
        // The job runs on the database worker, so it takes copies of its values; the device id is
        // worked out before the job is handed over.
        runTask(DatabaseWorker::instance().run([=, id = deviceId()](DatabaseRegistry& registry) {
            SqliteDatabase& db = registry.open(TelemetryRepository::spec(id));
            // The bound values are the target, the time, sigmaX, sigmaY, x, y and r, in the order
            // of the columns. The last two columns are fixed at 0.
            SqliteStatement st = db.prepare("INSERT INTO displacement VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)");
            st.bind(1, target);
            st.bind(2, ts);
            st.bind(3, x);
            st.bind(4, -x);
            st.bind(5, x);
            st.bind(6, x);
            st.bind(7, x);
            st.run();
        }));
    }

    // The holder's clock reads this at each call, so assigning to it moves the time the holder
    // sees. It stands before bloc because members are set up in order of declaration.
    std::int64_t now = kNow;
    std::unique_ptr<MeasurementChartBloc> bloc
        = std::make_unique<MeasurementChartBloc>(DatabaseWorker::instance(), [this] { return now; });
};

// Ten minutes are 600 s, so the range runs from kNow - 600'000 ms to kNow.
TEST_F(MeasurementChartBlocTest, StartsWithALiveDisplacementQueryOfTenMinutes)
{
    const ChartQueryData1& q = bloc->state().chartQuery;
    EXPECT_EQ(q.chartType, MeasurementType::displacement);
    EXPECT_TRUE(q.isRealtime);
    EXPECT_EQ(q.rangeDuration, 600s);
    EXPECT_EQ(q.endTime, at(kNow));
    EXPECT_EQ(q.startTime, at(kNow - 600'000));
    EXPECT_EQ(q.filterMethod, FilterMethod::none);
    EXPECT_EQ(q.groupTime, 60000);
    EXPECT_EQ(q.maxDataCount, 3000);
    EXPECT_TRUE(bloc->state().chartData->isEmpty());
}

// Points enter the series at once, while the state that announces them waits for the next frame.
// That keeps a fast device from causing one update per push.
TEST_F(MeasurementChartBlocTest, PushesArePublishedOncePerFrameAndKeepAtMostThreeThousandPointsPerTarget)
{
    Recorder recorder(*bloc);
    bloc->displacementUpdateData(displacements(Json::array({point("A", 1, 0.5), point("B", 1, 1.5)})));
    bloc->displacementUpdateData(displacements(Json::array({point("A", 2, 2.5)})));
    // Taken at once, published with the next frame: one state for both pushes.
    const LiveSeries* a = bloc->state().chartData->series(QStringLiteral("A"));
    ASSERT_NE(a, nullptr);
    // The data has already grown although no state has been published yet.
    EXPECT_EQ(a->size(), 2);
    EXPECT_TRUE(recorder.states.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !recorder.states.isEmpty(); }));
    // Another 50 ms would bring out a second state if each push had caused its own.
    spinEventLoop(50ms);
    ASSERT_EQ(recorder.states.size(), 1);
    EXPECT_EQ(recorder.states[0].chartData->targets(), (QStringList {QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(a->point(0), (LivePoint {1, LiveValue::real(0.5), LiveValue::real(-0.5)}));

    Json many = Json::array();
    // These 2,998 points join the two already held and make exactly 3,000, so the series is full
    // but the point at time 1 is still there.
    for (int i = 3; i <= 3000; ++i) {
        many.push_back(point("A", i, i));
    }
    bloc->displacementUpdateData(displacements(many));
    EXPECT_EQ(a->size(), 3000);
    EXPECT_EQ(a->timestamp(0), 1);

    // Past 3,000 each point drops the target's oldest; the other target is untouched.
    for (int i = 3001; i <= 4500; ++i) {
        // 1,500 points beyond the limit push out times 1 to 1500, which leaves 1501 as the oldest
        // and 4500 at index 2999.
        bloc->displacementUpdateData(displacements(Json::array({point("A", i, i)})));
    }
    // Publishes the waiting state now instead of at the next frame, so nothing is pending
    // afterwards.
    bloc->flush();
    EXPECT_FALSE(bloc->publishPending());
    EXPECT_EQ(a->size(), 3000);
    EXPECT_EQ(a->timestamp(0), 1501);
    EXPECT_EQ(a->point(2999), (LivePoint {4500, LiveValue::real(4500), LiveValue::real(-4500)}));
    EXPECT_EQ(bloc->state().chartData->series(QStringLiteral("B"))->size(), 1);
    // Each published state tells live changes apart.
    ASSERT_GE(recorder.states.size(), 2);
    // The series change in place: the pointer taken at the start still sees every new point. The
    // contents alone therefore cannot tell one state from the next, and the revision does it.
    EXPECT_NE(recorder.states.first().liveRevision, recorder.states.last().liveRevision);
}

// Each item is judged by itself: a bad time or target drops that item, while an odd value is kept
// as it came.
TEST_F(MeasurementChartBlocTest, MalformedItemsAreSkippedAndTheRestKept)
{
    Recorder recorder(*bloc);
    // The first four items are refused and the fifth is kept, with its text as sigmaX and, as the
    // field is missing, null as sigmaY.
    bloc->displacementUpdateData(displacements(Json::array({
        Json {{"targetId", "A"}, {"ts", 1.5}, {"sigmaX", 1}}, // ts not an integer
        Json {{"targetId", 7}, {"ts", 2}, {"sigmaX", 1}}, // targetId not text
        Json {{"targetId", "A"}, {"ts", 9'000'000'000'000'000}}, // beyond the date-time range
        Json("not a map"), Json {{"targetId", "A"}, {"ts", 3}, {"sigmaX", "n/a"}}, // values as they come
    })));
    bloc->flush();
    ASSERT_EQ(recorder.states.size(), 1);
    const LiveSeries* a = recorder.states[0].chartData->series(QStringLiteral("A"));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->size(), 1);
    EXPECT_EQ(a->sigmaX(0).json(), "n/a");
    EXPECT_TRUE(a->sigmaY(0).isNull());
    // Collects the log lines about refused items, so the test can compare both their number and
    // their text.
    const auto refusals = [] {
        QStringList lines;
        for (const LogMessage& m : AppLog::historyLogs()) {
            if (m.message.startsWith(QStringLiteral("接收到的实时位移测量数据格式错误 : "))) {
                lines << m.message;
            }
        }
        return lines;
    };
    // One line for the frame, with the count and the first reason.
    EXPECT_EQ(refusals(),
        QStringList {QStringLiteral(
            "接收到的实时位移测量数据格式错误 : 4 of 5 items refused, the first: \"ts\" is not an integer")});

    // A frame of ten thousand bad items is one line too.
    Json flood = Json::array();
    // Even numbers give a map without a time and odd ones a bare number, so all 10,000 are
    // refused. The first is a map, hence the reason about "ts".
    for (int i = 0; i < 10000; ++i) {
        flood.push_back(i % 2 ? Json(i) : Json {{"targetId", "A"}});
    }
    // Drops the line of the first frame, so that refusals() returns only what the flood adds.
    clearLogs();
    bloc->displacementUpdateData(displacements(flood));
    EXPECT_EQ(refusals(),
        QStringList {QStringLiteral(
            "接收到的实时位移测量数据格式错误 : 10000 of 10000 items refused, the first: \"ts\" is not an integer")});
    clearLogs();

    // Messages without a list of displacements, or without a good item, change nothing.
    bloc->displacementUpdateData(Json {{"Displacements", "x"}});
    bloc->displacementUpdateData(Json {{"Other", Json::array()}});
    bloc->displacementUpdateData(displacements(Json::array({Json("bad")})));
    // A refused message must not even schedule a state; the wait below confirms that none arrives
    // and the one from the flush stays alone.
    EXPECT_FALSE(bloc->publishPending());
    spinEventLoop(50ms);
    EXPECT_EQ(recorder.states.size(), 1);
}

// The limit is 1,000 series. It stops new targets only, so a target already held can still grow.
TEST_F(MeasurementChartBlocTest, TheChartHoldsTheSeriesOfAsManyTargetsAsADeviceHas)
{
    Json many = Json::array();
    for (int i = 0; i < 1000; ++i) {
        // The temporary string lives until the end of the statement, and the JSON value has its
        // own copy of the text by then.
        many.push_back(point(("T" + std::to_string(i)).c_str(), 1, 0.5));
    }
    bloc->displacementUpdateData(displacements(many));
    // New targets beyond them are refused; the targets held go on.
    bloc->displacementUpdateData(displacements(Json::array({point("new", 2, 1), point("T7", 2, 1)})));
    const LiveDisplacement& live = *bloc->state().chartData;
    EXPECT_EQ(live.targetCount(), 1000u);
    EXPECT_EQ(live.series(QStringLiteral("new")), nullptr);
    ASSERT_NE(live.series(QStringLiteral("T7")), nullptr);
    // T7 had one point from the first message and gets its second from the message in which "new"
    // was refused.
    EXPECT_EQ(live.series(QStringLiteral("T7"))->size(), 2);
    EXPECT_TRUE(testsupport::logged(LogLevel::debug,
        QStringLiteral("接收到的实时位移测量数据格式错误 : 1 of 2 items refused, the first: the chart holds")));
}

// The kind is checked beside the JSON value because the JSON library takes 7 and 7.0 as equal;
// comparing values alone would miss an integer turned into a real.
TEST(LiveSeriesTest, TheRingKeepsEachValueInTheFormItCameIn)
{
    struct Case {
        Json sent;
        LiveValue::Kind kind;
    };
    // The largest unsigned 64-bit number does not fit a signed one, so it is kept as other instead
    // of being cut to a wrong integer.
    const Case cases[] = {
        {Json(7), LiveValue::Kind::integer},
        {Json(-7), LiveValue::Kind::integer},
        {Json(7.0), LiveValue::Kind::real},
        {Json(), LiveValue::Kind::none},
        {Json("7"), LiveValue::Kind::other},
        {Json(true), LiveValue::Kind::other},
        {Json(std::numeric_limits<std::uint64_t>::max()), LiveValue::Kind::other}, // beyond the signed range
        {Json::array({1}), LiveValue::Kind::other},
    };
    // A ring of 3 wraps twice over the cases; each slot keeps only its newest value.
    LiveSeries ring(3);
    int ts = 0;
    for (const Case& c : cases) {
        ++ts;
        // sigmaY carries the running number, which shows whether both values of a slot come from
        // the same append.
        ring.append(ts, c.sent, Json(ts));
    }
    ASSERT_EQ(ring.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Eight cases went into three slots, so indices 5, 6 and 7 remain, with timestamps 6, 7
        // and 8. For i = 0 that is case 8 - 3 + 0 = 5 and time 8 - 2 + 0 = 6.
        const Case& c = cases[std::size(cases) - 3 + static_cast<std::size_t>(i)];
        EXPECT_EQ(ring.timestamp(i), ts - 2 + i);
        EXPECT_EQ(ring.sigmaX(i).kind(), c.kind) << c.sent.dump();
        EXPECT_EQ(ring.sigmaX(i).json(), c.sent) << c.sent.dump();
        EXPECT_EQ(ring.sigmaY(i), LiveValue::integer(ts - 2 + i));
    }
    // The five cases the ring has overwritten are checked through fromJson directly. Adding 3 on
    // the left avoids a subtraction on an unsigned size.
    for (std::size_t i = 0; i + 3 < std::size(cases); ++i) {
        EXPECT_EQ(LiveValue::fromJson(cases[i].sent).kind(), cases[i].kind) << cases[i].sent.dump();
        EXPECT_EQ(LiveValue::fromJson(cases[i].sent).json(), cases[i].sent) << cases[i].sent.dump();
    }
    EXPECT_NE(LiveValue::integer(7), LiveValue::real(7.0));
    ring.clear();
    EXPECT_TRUE(ring.isEmpty());
    // After clear() the next point must stand at index 0, wherever the ring was writing before.
    ring.append(1, Json(1), Json(2));
    EXPECT_EQ(ring.point(0), (LivePoint {1, LiveValue::integer(1), LiveValue::integer(2)}));
}

TEST_F(MeasurementChartBlocTest, EnvironmentRecordsNeedAnIntegerTimeAndAgeOutAfterTwelveHours)
{
    // This record has no time and the next message has no environment record, so neither is kept.
    bloc->environmentalUpdateData(environment(Json {{"wyBottomTemp", 21.5}}));
    bloc->environmentalUpdateData(Json {{"Other", Json::object()}});
    EXPECT_TRUE(bloc->state().envChartData.isEmpty());

    const std::int64_t hour = 3'600'000;
    // Eleven hours old is still inside the window, and a text in place of a number is kept as
    // sent.
    bloc->environmentalUpdateData(environment(Json {{"ts", kNow - 11 * hour}, {"wyBottomTemp", "warm"}}));
    bloc->environmentalUpdateData(environment(Json {{"ts", kNow}, {"wyBottomTemp", 21.5}}));
    ASSERT_EQ(bloc->state().envChartData.size(), 2);
    EXPECT_EQ(bloc->state().envChartData[0].values.json()["wyBottomTemp"], "warm");
    EXPECT_EQ(bloc->state().envChartData[1].timestamp, kNow);

    // Two hours on, the first record is older than the largest live window.
    now = kNow + 2 * hour;
    // Old records go when a new one arrives. The first is now 11 + 2 = 13 hours old and leaves;
    // the second is 2 hours old and stays, so the count is again 2.
    bloc->environmentalUpdateData(environment(Json {{"ts", now}, {"wyBottomTemp", 22.0}}));
    ASSERT_EQ(bloc->state().envChartData.size(), 2);
    EXPECT_EQ(bloc->state().envChartData[0].timestamp, kNow);

    bloc->clearEnvChartData();
    EXPECT_TRUE(bloc->state().envChartData.isEmpty());
    // Leaves a live state waiting for its frame, so that the clear below has something pending to
    // take over.
    bloc->displacementUpdateData(displacements(Json::array({point("A", 1, 1)})));
    Recorder recorder(*bloc);
    bloc->clearChartData();
    // Published at once, with no live state left waiting.
    ASSERT_EQ(recorder.states.size(), 1);
    EXPECT_FALSE(bloc->publishPending());
    EXPECT_TRUE(bloc->state().chartData->isEmpty());
    // One point, not two: the series begins anew after the clear.
    bloc->displacementUpdateData(displacements(Json::array({point("A", 2, 1)})));
    EXPECT_EQ(bloc->state().chartData->series(QStringLiteral("A"))->size(), 1);
}

// A history query publishes twice, first the new query with no rows and then the rows. A live
// query publishes once.
TEST_F(MeasurementChartBlocTest, HistoryQueriesLoadTheStoresRowsAndLiveQueriesLoadNothing)
{
    storeDisplacement(QStringLiteral("A"), 1000, 1);
    storeDisplacement(QStringLiteral("A"), 2000, 2);
    storeDisplacement(QStringLiteral("B"), 3000, 3);

    Recorder recorder(*bloc);
    runTask(bloc->updateChartQuery(history(MeasurementType::displacement, 0, 10000), deviceId()));
    ASSERT_EQ(recorder.states.size(), 2);
    EXPECT_TRUE(recorder.states[0].historyData.isEmpty());
    EXPECT_FALSE(recorder.states[0].chartQuery.isRealtime);
    // Without a target: the records of every target, newest first.
    const QList<ChartRecord>& rows = recorder.states[1].historyData;
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].timestamp, 3000);
    // x, y and r were stored with the same value as sigmaX, so only sigmaY differs in sign.
    EXPECT_EQ(rows[0].values.json(),
        Json::parse(R"({"targetId": "B", "ts": 3000, "sigmaX": 3.0, "sigmaY": -3.0, "x": 3.0, "y": 3.0, "r": 3.0})"));
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("加载历史数据完成，数据量: 3")));

    ChartQueryData1 oneTarget = history(MeasurementType::displacement, 0, 10000);
    // With a target set, only its two rows come back and the row of B is left out.
    oneTarget.targetId = QStringLiteral("A");
    runTask(bloc->updateChartQuery(oneTarget, deviceId()));
    EXPECT_EQ(bloc->state().historyData.size(), 2);

    // A live query empties the rows and loads nothing.
    recorder.states.clear();
    // The rows of the last history query must not stay behind a live chart.
    runTask(bloc->updateChartQuery(ChartQueryData1::initial(at(kNow)), deviceId()));
    ASSERT_EQ(recorder.states.size(), 1);
    EXPECT_TRUE(recorder.states[0].historyData.isEmpty());

    // Environment history comes from the environment store; metrics it lacks are null.
    ASSERT_TRUE(runTask(EnvstatusRepository(DatabaseWorker::instance())
                            .insertRecord(deviceId(), environment(Json {{"ts", 5000}, {"wyBat", 3.9}}))));
    // The chart type chooses the store: deviceStatus reads the environment records, not the
    // displacement table used above.
    runTask(bloc->updateChartQuery(history(MeasurementType::deviceStatus, 0, 10000), deviceId()));
    ASSERT_EQ(bloc->state().historyData.size(), 1);
    EXPECT_EQ(bloc->state().historyData[0].values.json()["wyBat"], 3.9);
    EXPECT_TRUE(bloc->state().historyData[0].values.json()["cpuTemp"].is_null());
}

// History loads can overlap with live pushes and with newer queries; what counts when a load ends
// is whether its query is still the one in force.
TEST_F(MeasurementChartBlocTest, OnlyTheLoadOfTheQueryInForcePublishesAndLiveDataGoesOnMeanwhile)
{
    storeDisplacement(QStringLiteral("A"), 1000, 1);
    // Keep the worker busy so that the history load waits.
    QCoro::Task<int> busy = DatabaseWorker::instance().run([](DatabaseRegistry&) {
        // The worker is blocked for 200 ms, which keeps the load queued behind this job while the
        // test goes on.
        std::this_thread::sleep_for(200ms);
        return 0;
    });
    // The call runs up to the wait for the worker and returns, so the live push below arrives
    // while the load is under way.
    QCoro::Task<> load = bloc->updateChartQuery(history(MeasurementType::displacement, 0, 10000), deviceId());
    bloc->displacementUpdateData(displacements(Json::array({point("A", 5, 1)})));
    runTask(std::move(load));
    runTask(std::move(busy));
    EXPECT_EQ(bloc->state().historyData.size(), 1);
    // Publishing the rows must not put back the live data as it was when the load began.
    EXPECT_EQ(bloc->state().chartData->series(QStringLiteral("A"))->size(), 1); // kept by the late result

    // A load that ends after a newer query was set is dropped.
    QCoro::Task<int> busyAgain = DatabaseWorker::instance().run([](DatabaseRegistry&) {
        std::this_thread::sleep_for(200ms);
        return 0;
    });
    QCoro::Task<> stale = bloc->updateChartQuery(history(MeasurementType::displacement, 0, 10000), deviceId());
    // Sets the live query before the history rows can arrive. When they do, their query is no
    // longer in force and they are thrown away.
    QCoro::Task<> live = bloc->updateChartQuery(ChartQueryData1::initial(at(kNow)), deviceId());
    runTask(std::move(stale));
    runTask(std::move(live));
    runTask(std::move(busyAgain));
    EXPECT_TRUE(bloc->state().chartQuery.isRealtime);
    EXPECT_TRUE(bloc->state().historyData.isEmpty());
}

// A metric group belongs to a chart type. A copy with a new type takes that type's default group,
// or none for displacement; a copy that leaves the type alone keeps its group.
TEST(ChartQueryData1Test, CopiesKeepOrDefaultTheMetricGroupByChartType)
{
    const ChartQueryData1 humidity = ChartQueryData1::initial(at(kNow)).copyWith(
        {.chartType = MeasurementType::environment, .chartMetricGroup = MeasurementMetricGroup::environmentHumidity});
    EXPECT_EQ(humidity.chartMetricGroup, MeasurementMetricGroup::environmentHumidity);
    EXPECT_EQ(humidity.copyWith({.chartType = MeasurementType::deviceStatus}).chartMetricGroup,
        MeasurementMetricGroup::deviceTemperature);
    EXPECT_EQ(humidity.copyWith({.chartType = MeasurementType::displacement}).chartMetricGroup, std::nullopt);
    // No type is named here, so the humidity group stays.
    EXPECT_EQ(humidity.copyWith({.isRealtime = false}).chartMetricGroup, MeasurementMetricGroup::environmentHumidity);
    EXPECT_EQ(humidity.copyWith({.maxDataCount = 10}).rangeDuration, 600s);
    EXPECT_EQ(humidity.withChartType(MeasurementType::ambientLight).chartMetricGroup,
        MeasurementMetricGroup::ambientIlluminance);
}

} // namespace
