/*
 * Checks that environment readings are stored by device and time, and that they come back newest
 * first, either one by one or reduced to one row per time bucket. Readings enter as push messages
 * through insertRecord and return as rows whose metrics may be absent. A randomised test compares
 * bucketed queries with totals computed in memory, and a last group checks the lower time bounds
 * worked out by historyLowerBounds.
 */
#include "storage/envstatus_repository.h"
#include "storage/history_window.h"

#include "storage_test_fixture.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <random>

using testsupport::runTask;

namespace {

const QString kDevice = QStringLiteral("DEV-E");

// A push message's telemetry object around an environment object.
Json message(const Json& env)
{
    Json telemetry = Json::object();
    telemetry["DeviceEnvStatus"] = env;
    return telemetry;
}

// The constant wyBat gives each reading a second metric, so a test can see that metrics are
// handled independently.
Json reading(std::int64_t ts, double temp)
{
    Json env = Json::object();
    env["ts"] = ts;
    env["wyBottomTemp"] = temp;
    env["wyBat"] = 12;
    return env;
}

std::optional<double> temp(const EnvstatusRow& row)
{
    return row.metric(u"wyBottomTemp");
}

class EnvstatusRepositoryTest : public StorageTest {
protected:
    bool insert(const Json& telemetry) { return runTask(repo.insertRecord(kDevice, telemetry)); }

    // Here the limit comes before the bucket width, which defaults to one minute; the repository
    // takes them the other way round.
    QList<EnvstatusRow> query(
        std::int64_t start, std::int64_t end, FilterMethod method, std::int64_t limit, std::int64_t group = 60000)
    {
        return runTask(repo.query(kDevice, start, end, method, group, limit));
    }

    static QList<std::int64_t> times(const QList<EnvstatusRow>& rows)
    {
        QList<std::int64_t> out;
        for (const EnvstatusRow& r : rows) {
            out << r.ts;
        }
        return out;
    }

    EnvstatusRepository repo {DatabaseWorker::instance()};
};

} // namespace

TEST_F(EnvstatusRepositoryTest, AReadingPerTimeTheLaterMessageWins)
{
    EXPECT_TRUE(insert(message(reading(1000, 20.5))));
    // The same time again replaces the stored reading and does not add a second row.
    EXPECT_TRUE(insert(message(reading(1000, 21.5))));
    const QList<EnvstatusRow> rows = query(0, 2000, FilterMethod::none, 10);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(temp(rows[0]), 21.5);
    EXPECT_EQ(rows[0].metric(u"wyBat"), 12.0);

    const QVariantMap map = rows[0].toMap();
    EXPECT_EQ(map.value(QStringLiteral("ts")).toLongLong(), 1000);
    EXPECT_EQ(map.value(QStringLiteral("wyBottomTemp")).toDouble(), 21.5);
    EXPECT_FALSE(map.value(QStringLiteral("alsIr")).isValid());
    // The reading had three members, yet the map has 13 entries, so metrics without a value keep
    // their key.
    EXPECT_EQ(map.size(), 13);

    // The stored text is the whole environment object.
    const QString stored = onWorker([](DatabaseRegistry& registry) {
        SqliteStatement st
            = registry.open(EnvstatusRepository::spec(kDevice)).prepare("SELECT json_data FROM envstatus");
        st.step();
        return st.text(0);
    });
    EXPECT_EQ(parseJson(stored), reading(1000, 21.5));
}

TEST_F(EnvstatusRepositoryTest, MessagesThatCannotBeStoredGiveFalse)
{
    // In order: no environment object, one that is a number, no time, a time as text, a fractional
    // time, a time of 2^64 - 1 that exceeds a signed 64-bit integer, and a message that is an
    // array.
    const Json bad[] = {
        Json::object(),
        Json::parse(R"({"DeviceEnvStatus": 5})"),
        Json::parse(R"({"DeviceEnvStatus": {"wyBat": 1}})"),
        Json::parse(R"({"DeviceEnvStatus": {"ts": "1000"}})"),
        Json::parse(R"({"DeviceEnvStatus": {"ts": 1000.5}})"),
        Json::parse(R"({"DeviceEnvStatus": {"ts": 18446744073709551615}})"),
        Json::parse("[1]"),
    };
    for (const Json& telemetry : bad) {
        SCOPED_TRACE(dumpJson(telemetry));
        clearLogs();
        EXPECT_FALSE(insert(telemetry));
        EXPECT_TRUE(logged(LogLevel::error, QStringLiteral("EnvstatusRepository.insertRecord 插入失败: ")));
    }
    // A time written as a floating-point number is accepted when it is whole.
    EXPECT_TRUE(insert(Json::parse(R"({"DeviceEnvStatus": {"ts": 2000.0}})")));
    // An id that cannot name a folder also gives false here, whereas saving a device with one
    // throws.
    EXPECT_FALSE(runTask(repo.insertRecord(QStringLiteral(".."), message(reading(1, 1)))));
    EXPECT_EQ(times(query(0, 5000, FilterMethod::none, 10)), QList<std::int64_t> {2000});
}

TEST_F(EnvstatusRepositoryTest, MetricsThatAreMissingOrNotNumbersAreNone)
{
    // Only JSON numbers count as metrics: the text "21.5" is not converted, while the integer 3
    // reads as 3.0.
    Json env = Json::parse(R"({"ts": 5000, "wyBottomTemp": "21.5", "outSideTemp": 3, "outSideWet": null,
                               "alsLx": {"v": 1}, "alsC": 0.25})");
    ASSERT_TRUE(insert(message(env)));
    const QList<EnvstatusRow> rows = query(0, 10000, FilterMethod::none, 10);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(temp(rows[0]).has_value());
    EXPECT_EQ(rows[0].metric(u"outSideTemp"), 3.0);
    EXPECT_FALSE(rows[0].metric(u"outSideWet").has_value());
    EXPECT_FALSE(rows[0].metric(u"alsLx").has_value());
    EXPECT_EQ(rows[0].metric(u"alsC"), 0.25);
    EXPECT_FALSE(rows[0].metric(u"cpuTemp").has_value());
}

TEST_F(EnvstatusRepositoryTest, Buckets)
{
    // With buckets of 60000 ms, the times 10000 and 50000 fall into bucket 0 and 70000 into bucket
    // 60000, where the text reading at 80000 joins it.
    for (const auto& [ts, t] : {std::pair<std::int64_t, double> {10000, 10}, {50000, 20}, {70000, 40}}) {
        ASSERT_TRUE(insert(message(reading(ts, t))));
    }
    // A text in a bucket counts as nothing, not as 0.
    ASSERT_TRUE(insert(message(Json::parse(R"({"ts": 80000, "wyBottomTemp": "n/a", "wyBat": 10})"))));

    const struct {
        const char* what;
        FilterMethod method;
        QList<std::int64_t> ts;
        QList<double> temps;
    } cases[] = {
        {"average", FilterMethod::average, {60000, 0}, {40, 15}},
        {"max", FilterMethod::max, {60000, 0}, {40, 20}},
        {"min", FilterMethod::min, {60000, 0}, {40, 10}},
        {"first", FilterMethod::first, {70000, 10000}, {40, 10}},
        {"last", FilterMethod::last, {80000, 50000}, {NAN, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<EnvstatusRow> rows = query(0, 100000, c.method, 10);
        EXPECT_EQ(times(rows), c.ts);
        for (qsizetype i = 0; i < rows.size() && i < c.temps.size(); ++i) {
            if (std::isnan(c.temps[i])) {
                EXPECT_FALSE(temp(rows[i]).has_value());
            } else {
                EXPECT_EQ(temp(rows[i]), c.temps[i]);
            }
        }
    }
    // The reading at 80000 still counts for its other metric: 12 and 10 average to 11.
    EXPECT_EQ(query(0, 100000, FilterMethod::average, 10)[0].metric(u"wyBat"), 11.0);
    EXPECT_EQ(times(query(0, 100000, FilterMethod::average, 1)), QList<std::int64_t> {60000});
}

TEST_F(EnvstatusRepositoryTest, LongWindowsGiveTheSameRowsAsAWholeScan)
{
    // Readings a few seconds apart with long gaps; brute-force buckets as the reference.
    std::mt19937_64 rng(3);
    std::map<std::int64_t, double> readings;
    std::int64_t ts = 0;
    for (int i = 0; i < 600; ++i) {
        // Steps are 5000 to 39999 ms, and on every fiftieth reading the gap may reach about 20000
        // seconds, which leaves many buckets empty.
        ts += 5000 + static_cast<std::int64_t>(rng() % (i % 50 == 0 ? 20000000 : 35000));
        readings[ts] = static_cast<double>(rng() % 1000) / 10;
    }
    for (const auto& [t, v] : readings) {
        ASSERT_TRUE(insert(message(reading(t, v))));
    }
    const std::int64_t end = ts + 5000;
    for (const std::int64_t limit : {1, 7, 100, 1000}) {
        for (const std::int64_t start : {std::int64_t {0}, std::int64_t {12345678}, end / 2}) {
            SCOPED_TRACE(testing::Message() << "limit " << limit << " start " << start);
            // Both maps sort descending to match the newest-first rows. This one is keyed by
            // bucket start and holds sum and count; the next maps the bucket number to the time of
            // its earliest reading.
            std::map<std::int64_t, std::pair<double, int>, std::greater<>> sums;
            std::map<std::int64_t, std::int64_t, std::greater<>> firsts;
            for (const auto& [t, v] : readings) {
                if (t < start || t > end) {
                    continue;
                }
                // A time of 125000 goes to bucket 120000. If start cuts through a bucket, its
                // readings before start are left out, although the bucket keeps its full start
                // time.
                auto& s = sums[t - t % 60000];
                s.first += v;
                s.second += 1;
                // Readings are visited in ascending time, so the first insertion for a bucket is
                // its earliest reading and later ones are ignored.
                firsts.try_emplace(t / 60000, t);
            }
            const QList<EnvstatusRow> avg = query(start, end, FilterMethod::average, limit);
            const QList<EnvstatusRow> first = query(start, end, FilterMethod::first, limit);
            ASSERT_EQ(avg.size(), std::min<qsizetype>(limit, static_cast<qsizetype>(sums.size())));
            ASSERT_EQ(first.size(), avg.size());
            auto s = sums.begin();
            auto f = firsts.begin();
            for (qsizetype i = 0; i < avg.size(); ++i, ++s, ++f) {
                EXPECT_EQ(avg[i].ts, s->first);
                // The two sums may add the values in a different order, so the averages are
                // compared with a small tolerance.
                EXPECT_NEAR(*temp(avg[i]), s->second.first / s->second.second, 1e-9);
                EXPECT_EQ(first[i].ts, f->second);
                EXPECT_EQ(temp(first[i]), readings[f->second]);
            }
        }
    }
}

TEST_F(EnvstatusRepositoryTest, QueriesNeverFailAndALateMessageReopensTheFile)
{
    // An unusable device id gives an empty list and an error in the log, not an exception.
    EXPECT_TRUE(runTask(repo.query(QStringLiteral("a/b"), 0, 1, FilterMethod::none, 60000, 10)).isEmpty());
    EXPECT_TRUE(logged(LogLevel::error, QStringLiteral("查询环境状态数据失败：")));

    ASSERT_TRUE(insert(message(reading(1000, 1))));
    runTask(repo.closeDeviceDatabase(kDevice));
    EXPECT_FALSE(
        onWorker([](DatabaseRegistry& registry) { return registry.isOpen(EnvstatusRepository::spec(kDevice).path); }));
    // Inserting opens the closed file again, and the reading stored before the close is still
    // there.
    ASSERT_TRUE(insert(message(reading(2000, 2))));
    EXPECT_EQ(times(query(0, 5000, FilterMethod::none, 10)), (QList<std::int64_t> {2000, 1000}));
}

TEST(HistoryLowerBoundsTest, BoundsStepBackFromTheNewestBuckets)
{
    using Bounds = std::vector<std::int64_t>;
    // start, end, group, limit -> bounds
    EXPECT_EQ(historyLowerBounds(0, 1000000, 60000, 3), (Bounds {840000, 0}));
    // The newest bucket starts at 9960000. The bounds reach back over 2, 16 and 128 buckets, eight
    // times as many at each step, and the next step would pass start, so the list ends with start
    // itself.
    EXPECT_EQ(historyLowerBounds(0, 10000000, 60000, 2), (Bounds {9900000, 9060000, 2340000, 0}));
    // 3000 buckets reach back past start at once, which leaves start as the single bound.
    EXPECT_EQ(historyLowerBounds(500000, 1000000, 60000, 3000), (Bounds {500000}));
    // A negative start, a zero bucket width or a zero limit gives no steps, just start.
    EXPECT_EQ(historyLowerBounds(-1, 1000000, 60000, 3), (Bounds {-1}));
    EXPECT_EQ(historyLowerBounds(0, 1000000, 0, 3), (Bounds {0}));
    EXPECT_EQ(historyLowerBounds(0, 1000000, 60000, 0), (Bounds {0}));
    EXPECT_EQ(historyLowerBounds(0, 1000000, 60000, 1), (Bounds {960000, 540000, 0}));
    // Huge values neither overflow nor loop for ever.
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const Bounds huge = historyLowerBounds(0, max, 1, max);
    EXPECT_EQ(huge.back(), 0);
    const Bounds many = historyLowerBounds(0, max, 1, 1);
    // Growing eightfold from one bucket passes the 64-bit range after 21 steps, so the list stays
    // short even for the widest window.
    EXPECT_LE(many.size(), 23u);
    EXPECT_EQ(many.back(), 0);
}
