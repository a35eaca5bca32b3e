/*
 * Checks the displacement queries by writing known rows straight into a device's database and
 * comparing what the repository returns. insert() and reference() reach that database on the
 * worker with the repository's own spec, while query() takes the public way. Small data sets have
 * results worked out by hand; a larger random set is compared with reference(), a plain GROUP BY
 * over the same window. Expected rows come from rowOf(), and expectRows() compares them in order,
 * since newest first is part of the result. The last test leaves the repository out and runs the
 * bucket_stats SQL function on a database in memory.
 */
#include "storage/telemetry_repository.h"

#include "storage/bucket_aggregates.h"
#include "storage_test_fixture.h"

#include <cmath>
#include <random>

using testsupport::runTask;

namespace {

const QString kDevice = QStringLiteral("DEV-D");

struct Record {
    const char* target;
    std::int64_t ts;
    double x;
};

// One record; the other values follow from x so that every column is checked.
DisplacementRow rowOf(const char* target, std::int64_t ts, double x)
{
    // Every column rises in a straight line with x, so an average, maximum or minimum over x holds
    // for all five. Records with x 7 and 9 average to the row of x 8: 0.8, 0.08, 8, 16 and 8.5.
    return {QString::fromUtf8(target), ts, x / 10, x / 100, x, x * 2, x + 0.5};
}

class TelemetryRepositoryTest : public StorageTest {
protected:
    void insert(const QList<DisplacementRow>& rows)
    {
        // The rows are captured by copy because the job runs on the worker.
        onWorker([rows](DatabaseRegistry& registry) {
            SqliteDatabase& db = registry.open(TelemetryRepository::spec(kDevice));
            // One transaction for all rows spares a commit per row, and a failing insert leaves
            // none of them behind.
            db.transaction([&] {
                // Values go in by position, so the binding numbers below follow the column order
                // of the table; the last two columns are always 0 here.
                SqliteStatement st = db.prepare("INSERT INTO displacement VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)");
                for (const DisplacementRow& r : rows) {
                    st.bind(1, r.targetId);
                    st.bind(2, r.ts);
                    st.bind(3, r.sigmaX);
                    st.bind(4, r.sigmaY);
                    st.bind(5, r.x);
                    st.bind(6, r.y);
                    st.bind(7, r.r);
                    st.run();
                    // SQLite accepts new bindings only on a statement that has been reset, so this
                    // has to come before the next round.
                    st.reset();
                }
            });
        });
    }

    QList<DisplacementRow> query(std::int64_t start, std::int64_t end, FilterMethod method, std::int64_t group,
        std::int64_t limit, std::optional<QString> target)
    {
        return runTask(repo.queryTargetDisplacement(kDevice, start, end, method, group, limit, std::move(target)));
    }

    // The plain grouping of the window, as a reference for the bucketed queries.
    QList<DisplacementRow> reference(std::int64_t start, std::int64_t end, FilterMethod method, std::int64_t group,
        std::int64_t limit, const QString& target)
    {
        return onWorker([=](DatabaseRegistry& registry) {
            SqliteDatabase& db = registry.open(TelemetryRepository::spec(kDevice));
            QByteArray sql;
            // This relies on a rule of SQLite: beside a single min() or max(), plain columns are
            // taken from the row that holds that extreme. So the values belong to the reported
            // time. Integer division cuts towards zero, which puts -30000 and 30000 into the same
            // group of 60000.
            if (method == FilterMethod::first || method == FilterMethod::last) {
                sql = QByteArray("SELECT ") + (method == FilterMethod::first ? "min" : "max")
                    + "(ts), sigma_x, sigma_y, x, y, r FROM displacement WHERE target_id = ?1 AND ts BETWEEN ?2 AND ?3 "
                      "GROUP BY ts / ?4 ORDER BY 1 DESC LIMIT ?5";
            } else {
                // The name of a function cannot be bound as a parameter, so it is put into the SQL
                // text.
                const QByteArray fn = method == FilterMethod::average ? "avg"
                    : method == FilterMethod::max                     ? "max"
                                                                      : "min";
                // The time reported is the start of the bucket: 70000 - 70000 % 60000 = 60000. For
                // times before 0 the remainder is negative, so -70000 belongs to -60000 and -30000
                // to 0.
                sql = "SELECT ts - ts % ?4 AS b, " + fn + "(sigma_x), " + fn + "(sigma_y), " + fn + "(x), " + fn
                    + "(y), " + fn
                    + "(r) FROM displacement WHERE target_id = ?1 AND ts BETWEEN ?2 AND ?3 GROUP BY b "
                      "ORDER BY b DESC LIMIT ?5";
            }
            SqliteStatement st = db.prepare(sql.constData());
            st.bind(1, target);
            st.bind(2, start);
            st.bind(3, end);
            st.bind(4, group);
            st.bind(5, limit);
            QList<DisplacementRow> rows;
            while (st.step()) {
                // The target is not selected but filled in from the argument, as the query is
                // restricted to it.
                rows.append({target, st.int64(0), st.real(1), st.real(2), st.real(3), st.real(4), st.real(5)});
            }
            return rows;
        });
    }

    TelemetryRepository repo {DatabaseWorker::instance()};
};

void expectRows(const QList<DisplacementRow>& actual, const QList<DisplacementRow>& expected)
{
    // A fatal failure leaves only this function, which is enough to keep the loop from indexing
    // past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].targetId, expected[i].targetId);
        EXPECT_EQ(actual[i].ts, expected[i].ts);
        const double a[] = {actual[i].sigmaX, actual[i].sigmaY, actual[i].x, actual[i].y, actual[i].r};
        const double e[] = {expected[i].sigmaX, expected[i].sigmaY, expected[i].x, expected[i].y, expected[i].r};
        for (int k = 0; k < 5; ++k) {
            // The tolerance grows with the value but never falls below 1e-9: an expected 16 allows
            // 1.6e-8. Averages may be summed in another order than in the reference, while times
            // have to match exactly.
            EXPECT_NEAR(a[k], e[k], 1e-9 * std::max(1.0, std::abs(e[k])));
        }
    }
}

} // namespace

TEST_F(TelemetryRepositoryTest, PlainQueriesAreNewestFirstWithinTheWindowUpToTheLimit)
{
    insert({rowOf("T1", 1000, 1), rowOf("T1", 2000, 2), rowOf("T1", 3000, 3), rowOf("T1", 4000, 4),
        rowOf("T2", 2000, 20), rowOf("T2", 5000, 50)});

    // Both ends of the window are inclusive, so 2000 and 4000 are in. The group length has no
    // effect without a filter.
    expectRows(query(2000, 4000, FilterMethod::none, 60000, 10, QStringLiteral("T1")),
        {rowOf("T1", 4000, 4), rowOf("T1", 3000, 3), rowOf("T1", 2000, 2)});
    expectRows(query(0, 10000, FilterMethod::none, 60000, 2, QStringLiteral("T1")),
        {rowOf("T1", 4000, 4), rowOf("T1", 3000, 3)});
    // Without a target the filter is ignored and every target's records come back.
    expectRows(query(2000, 5000, FilterMethod::average, 60000, 10, std::nullopt),
        {rowOf("T2", 5000, 50), rowOf("T1", 4000, 4), rowOf("T1", 3000, 3), rowOf("T1", 2000, 2),
            rowOf("T2", 2000, 20)});
    // The limit counts records of all targets together, not per target.
    expectRows(query(0, 10000, FilterMethod::none, 60000, 3, std::nullopt),
        {rowOf("T2", 5000, 50), rowOf("T1", 4000, 4), rowOf("T1", 3000, 3)});
    EXPECT_TRUE(query(0, 10000, FilterMethod::none, 60000, 0, std::nullopt).isEmpty());
    // A negative limit is no rows, not SQLite's "no limit".
    EXPECT_TRUE(query(0, 10000, FilterMethod::none, 60000, -1, QStringLiteral("T1")).isEmpty());
    EXPECT_TRUE(query(0, 10000, FilterMethod::average, 60000, -1, QStringLiteral("T1")).isEmpty());
    // An unknown target is an empty result, not an error.
    EXPECT_TRUE(query(0, 10000, FilterMethod::none, 60000, 5, QStringLiteral("T3")).isEmpty());
}

TEST_F(TelemetryRepositoryTest, BucketsOfOneTarget)
{
    // With groups of 60000, T1 has 10000 and 50000 in bucket 0, 70000 in bucket 60000, and 130000
    // and 170000 in bucket 120000. The 100 and -100 of T2 would show up in the results if the
    // target were not filtered.
    insert({rowOf("T1", 10000, 1), rowOf("T1", 50000, 3), rowOf("T1", 70000, 5), rowOf("T1", 130000, 7),
        rowOf("T1", 170000, 9), rowOf("T2", 60000, 100), rowOf("T2", 20000, -100)});
    const QString t1 = QStringLiteral("T1");
    // Average, maximum and minimum report the start of the bucket, first and last the record's own
    // time. Bucket 120000 holds x 7 and 9: average 8 at 120000, first 7 at 130000, last 9 at
    // 170000.
    const struct {
        const char* what;
        FilterMethod method;
        std::int64_t start;
        std::int64_t end;
        std::int64_t limit;
        // Newest first. A window cuts records, not whole buckets: from 30000 on, the record at
        // 10000 drops out and bucket 0 averages to 3 alone, still reported at 0, which lies before
        // the window.
        QList<DisplacementRow> expected;
    } cases[] = {
        {"average", FilterMethod::average, 0, 200000, 10,
            {rowOf("T1", 120000, 8), rowOf("T1", 60000, 5), rowOf("T1", 0, 2)}},
        {"max", FilterMethod::max, 0, 200000, 10, {rowOf("T1", 120000, 9), rowOf("T1", 60000, 5), rowOf("T1", 0, 3)}},
        {"min", FilterMethod::min, 0, 200000, 10, {rowOf("T1", 120000, 7), rowOf("T1", 60000, 5), rowOf("T1", 0, 1)}},
        {"first keeps its own time", FilterMethod::first, 0, 200000, 10,
            {rowOf("T1", 130000, 7), rowOf("T1", 70000, 5), rowOf("T1", 10000, 1)}},
        {"last keeps its own time", FilterMethod::last, 0, 200000, 10,
            {rowOf("T1", 170000, 9), rowOf("T1", 70000, 5), rowOf("T1", 50000, 3)}},
        {"limit keeps the newest buckets", FilterMethod::average, 0, 200000, 2,
            {rowOf("T1", 120000, 8), rowOf("T1", 60000, 5)}},
        {"window cuts the oldest bucket", FilterMethod::average, 30000, 200000, 10,
            {rowOf("T1", 120000, 8), rowOf("T1", 60000, 5), rowOf("T1", 0, 3)}},
        {"first of a cut bucket is the first inside", FilterMethod::first, 30000, 200000, 10,
            {rowOf("T1", 130000, 7), rowOf("T1", 70000, 5), rowOf("T1", 50000, 3)}},
        {"window cuts the newest bucket", FilterMethod::last, 0, 150000, 10,
            {rowOf("T1", 130000, 7), rowOf("T1", 70000, 5), rowOf("T1", 50000, 3)}},
        {"ends are inclusive", FilterMethod::min, 50000, 70000, 10, {rowOf("T1", 60000, 5), rowOf("T1", 0, 3)}},
        {"empty window", FilterMethod::first, 180000, 190000, 10, {}},
        {"zero limit", FilterMethod::average, 0, 200000, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectRows(query(c.start, c.end, c.method, 60000, c.limit, t1), c.expected);
    }
}

TEST_F(TelemetryRepositoryTest, BucketedQueriesAgreeWithPlainGrouping)
{
    // Two targets with bursts and gaps, some before time 0 (grouped the plain way).
    std::mt19937_64 rng(7);
    QList<DisplacementRow> rows;
    for (const char* target : {"A", "B"}) {
        std::int64_t ts = -400000;
        while (ts < 4000000) {
            // About one step in 40 jumps by up to 900 s, which leaves buckets empty; the others
            // advance by 1000 to 3999 ms.
            const bool gap = rng() % 40 == 0;
            ts += gap ? static_cast<std::int64_t>(rng() % 900000) : 1000 + static_cast<std::int64_t>(rng() % 3000);
            // The distribution may give other numbers with another standard library. That does no
            // harm, as the reference reads the same rows.
            rows.append(rowOf(target, ts, std::uniform_real_distribution<double>(-50, 50)(rng)));
        }
    }
    insert(rows);

    const FilterMethod methods[]
        = {FilterMethod::average, FilterMethod::max, FilterMethod::min, FilterMethod::first, FilterMethod::last};
    const struct {
        // The limit counts buckets: 0 to 5000000 spans at most 84 buckets of 60000, so 3000 cuts
        // nothing while 7 does. A group of 1 makes each distinct time its own bucket.
        std::int64_t start, end, group, limit;
    } windows[] = {
        {0, 5000000, 60000, 3000},
        {0, 5000000, 60000, 7},
        {123456, 3456789, 60000, 20},
        {123456, 3456789, 7000, 100},
        {-300000, 2000000, 60000, 15},
        {-300000, 200000, 45000, 3000},
        {1000000, 1000000, 60000, 5},
        {2500001, 2600001, 1, 50},
        {0, 5000000, 3600000, 1},
        // Long windows, read in parts at once (the newer parts alone can fill the limit).
        {0, 4000000, 1000, 3000},
        {0, 4000000, 1000, 100},
        {0, 4000000, 1500, 2000},
    };
    for (const auto& w : windows) {
        // Each of the 12 windows runs with all five methods, and only target A is asked for, so
        // rows of B must not leak in.
        for (FilterMethod m : methods) {
            SCOPED_TRACE(testing::Message() << "window " << w.start << ".." << w.end << " group " << w.group
                                            << " limit " << w.limit << " method " << static_cast<int>(m));
            expectRows(query(w.start, w.end, m, w.group, w.limit, QStringLiteral("A")),
                reference(w.start, w.end, m, w.group, w.limit, QStringLiteral("A")));
        }
    }
}

TEST_F(TelemetryRepositoryTest, PlainFailuresThrowAndGroupedFailuresAreLogged)
{
    insert({rowOf("T1", 1000, 1)});
    // Without the table every later query on this database fails, which lets the two kinds of
    // query be compared on the same error.
    onWorker([](DatabaseRegistry& registry) {
        registry.open(TelemetryRepository::spec(kDevice)).exec("DROP TABLE displacement");
    });
    EXPECT_THROW(query(0, 10000, FilterMethod::none, 60000, 10, QStringLiteral("T1")), DatabaseError);
    // A grouped query turns the failure into an empty list, so only the log tells it from a window
    // without data.
    EXPECT_TRUE(query(0, 10000, FilterMethod::average, 60000, 10, QStringLiteral("T1")).isEmpty());
    EXPECT_TRUE(logged(LogLevel::error, QStringLiteral("查询标靶数据失败：")));
}

TEST_F(TelemetryRepositoryTest, OpensWithTheSharedLayoutAndClosesOnRequest)
{
    insert({rowOf("T1", 1000, 1)});
    const auto state = onWorker([](DatabaseRegistry& registry) {
        // The timeout and the synchronous mode belong to the connection, so they are read on the
        // one the repository uses.
        SqliteDatabase& db = registry.open(TelemetryRepository::spec(kDevice));
        SqliteStatement busy = db.prepare("PRAGMA busy_timeout");
        busy.step();
        SqliteStatement sync = db.prepare("PRAGMA synchronous");
        sync.step();
        // The inner query sorts the names first, so that they are joined in a fixed order.
        SqliteStatement tables = db.prepare("SELECT group_concat(name, ',') FROM "
                                            "(SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name)");
        tables.step();
        return std::make_tuple(busy.int64(0), sync.int64(0), tables.text(0), db.userVersion());
    });
    EXPECT_GT(std::get<0>(state), 0);
    EXPECT_EQ(std::get<1>(state), 1);
    EXPECT_EQ(std::get<2>(state), QStringLiteral("displacement,sync_chain"));
    EXPECT_EQ(std::get<3>(state), 1);

    auto isOpen = [this] {
        // Asks the registry by path and does not open the database, which would spoil the check
        // after closing.
        return onWorker(
            [](DatabaseRegistry& registry) { return registry.isOpen(TelemetryRepository::spec(kDevice).path); });
    };
    ASSERT_TRUE(isOpen());
    runTask(repo.closeDeviceDatabase(kDevice));
    EXPECT_FALSE(isOpen());
    runTask(repo.closeDeviceDatabase(kDevice)); // nothing open: nothing happens
    // An id that cannot name a folder is no error here either; the call just returns.
    runTask(repo.closeDeviceDatabase(QStringLiteral("../x")));
    // The next query opens the database again by itself, and the row written before the close is
    // still there.
    EXPECT_EQ(query(0, 10000, FilterMethod::none, 60000, 10, QStringLiteral("T1")).size(), 1);
    EXPECT_TRUE(isOpen());
}

TEST(BucketStatsTest, KeepsTheNewestBucketsWhateverTheRowOrder)
{
    SqliteDatabase db(QStringLiteral(":memory:"));
    // SQL functions are registered per connection, so this has to happen before a statement that
    // uses bucket_stats is prepared.
    registerBucketAggregates(db);
    // Columns without a type keep what is inserted, so the text 'x' stays text instead of becoming
    // a number.
    db.exec("CREATE TABLE v (ts, a)");
    // Buckets of 10: 0 (1, 3), 10 (5), 20 (7, 9, 11), 40 (2); a text time is left out.
    db.exec("INSERT INTO v VALUES (1, 1), (25, 9), (3, 3), (12, 5), (41, 2), (20, 7), (29, 11), ('x', 100)");
    // Bucket 20 with 7, 9 and 11 shows the reductions: 0 averages to 9, 1 takes the maximum 11 and
    // 2 the minimum 7.
    const struct {
        int reduction;
        int limit;
        const char* order;
        std::vector<std::pair<std::int64_t, double>> expected;
    } cases[] = {
        {0, 10, "ts", {{40, 2}, {20, 9}, {10, 5}, {0, 2}}},
        {0, 10, "a DESC", {{40, 2}, {20, 9}, {10, 5}, {0, 2}}},
        {0, 2, "a", {{40, 2}, {20, 9}}},
        {0, 2, "ts DESC", {{40, 2}, {20, 9}}},
        {1, 3, "a", {{40, 2}, {20, 11}, {10, 5}}},
        {2, 3, "a DESC", {{40, 2}, {20, 7}, {10, 5}}},
        {0, 0, "ts", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reduction << " " << c.limit << " " << c.order);
        // The inner ORDER BY sets the order in which rows arrive. Ordered by a with limit 2, times
        // 1 and 41 come first, yet buckets 0 and then 10 must give way to 20, leaving 40 and 20.
        const QByteArray sql
            = QByteArray("SELECT bucket_stats(?, 10, ?, ts, a, a, a, a, a) FROM (SELECT * FROM v ORDER BY ") + c.order
            + ")";
        SqliteStatement st = db.prepare(sql.constData());
        st.bind(1, c.reduction);
        st.bind(2, c.limit);
        // An aggregate without GROUP BY returns exactly one row, even with limit 0; all buckets
        // are packed into its blob, which is then empty of rows.
        ASSERT_TRUE(st.step());
        const std::vector<BucketStats> rows = bucketStatsRows(st.blob(0));
        ASSERT_EQ(rows.size(), c.expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].start, c.expected[i].first);
            // The same column was passed five times, so every value of a bucket has to be equal.
            for (double v : rows[i].values) {
                EXPECT_DOUBLE_EQ(v, c.expected[i].second);
            }
        }
    }
}
