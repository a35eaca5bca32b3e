#include "storage/telemetry_repository.h"

#include "core/log.h"
#include "core/telemetry_schema.h"
#include "storage/bucket_aggregates.h"
#include "storage/database_worker.h"
#include "storage/history_window.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr const char* kPlainOfTarget = "SELECT target_id, ts, sigma_x, sigma_y, x, y, r FROM displacement "
                                       "WHERE target_id = ?1 AND ts BETWEEN ?2 AND ?3 ORDER BY ts DESC LIMIT ?4";

constexpr const char* kPlainOfAllTargets = "SELECT target_id, ts, sigma_x, sigma_y, x, y, r FROM displacement "
                                           "WHERE ts BETWEEN ?1 AND ?2 ORDER BY ts DESC, target_id LIMIT ?3";

// Average, maximum and minimum per bucket of one target (ts >= 0): one pass over
// the records from a lower bound on, reduced by bucket_stats; the lower bound is
// a bucket start, so every bucket it returns is whole. ?1 reduction, ?2 group
// time, ?3 limit, ?4 target, ?5 lower bound, ?6 end.
constexpr const char* kBucketStats = "SELECT bucket_stats(?1, ?2, ?3, ts, sigma_x, sigma_y, x, y, r) FROM displacement "
                                     "WHERE target_id = ?4 AND ts BETWEEN ?5 AND ?6";

// First and last per bucket of one target (ts >= 0): walk the buckets from the
// newest down, each step one index seek to the latest record below the current
// bucket, and take each bucket's first or last record by one more seek: only one
// record per bucket is read. ?1 target, ?2 start, ?3 end, ?4 group time, ?5 limit.
#define WY_BUCKET_WALK                                                                                                 \
    "WITH RECURSIVE bucket(last_ts) AS ("                                                                              \
    "SELECT (SELECT max(ts) FROM displacement WHERE target_id = ?1 AND ts BETWEEN ?2 AND ?3) "                         \
    "UNION ALL "                                                                                                       \
    "SELECT (SELECT max(ts) FROM displacement WHERE target_id = ?1 AND ts >= ?2 "                                      \
    "AND ts < last_ts - last_ts % ?4) FROM bucket WHERE last_ts IS NOT NULL "                                          \
    "LIMIT ?5) "

constexpr const char* kBucketLast = WY_BUCKET_WALK "SELECT d.ts, d.sigma_x, d.sigma_y, d.x, d.y, d.r FROM bucket "
                                                   "JOIN displacement d ON d.target_id = ?1 AND d.ts = bucket.last_ts "
                                                   "WHERE bucket.last_ts IS NOT NULL ORDER BY d.ts DESC";

constexpr const char* kBucketFirst
    = WY_BUCKET_WALK "SELECT d.ts, d.sigma_x, d.sigma_y, d.x, d.y, d.r FROM bucket "
                     "JOIN displacement d ON d.target_id = ?1 AND d.ts = (SELECT min(ts) FROM displacement "
                     "WHERE target_id = ?1 AND ts >= max(bucket.last_ts - bucket.last_ts % ?4, ?2) "
                     "AND ts <= bucket.last_ts) "
                     "WHERE bucket.last_ts IS NOT NULL ORDER BY d.ts DESC";

#undef WY_BUCKET_WALK

// The same results for any window and group time by plain grouping (which sorts
// the window's records): used where the two forms above do not apply. ?1 target,
// ?2 start, ?3 end, ?4 group time, ?5 limit.
#define WY_GROUPED(fn)                                                                                                 \
    "SELECT ts - ts % ?4 AS bucket, " fn "(sigma_x), " fn "(sigma_y), " fn "(x), " fn "(y), " fn "(r) "                \
    "FROM displacement WHERE target_id = ?1 AND ts BETWEEN ?2 AND ?3 GROUP BY bucket "                                 \
    "ORDER BY bucket DESC LIMIT ?5"

constexpr const char* kGroupedAverage = WY_GROUPED("avg");
constexpr const char* kGroupedMax = WY_GROUPED("max");
constexpr const char* kGroupedMin = WY_GROUPED("min");

#undef WY_GROUPED

constexpr const char* kGroupedFirst
    = "SELECT min(ts), sigma_x, sigma_y, x, y, r FROM displacement "
      "WHERE target_id = ?1 AND ts BETWEEN ?2 AND ?3 GROUP BY ts / ?4 ORDER BY 1 DESC LIMIT ?5";

constexpr const char* kGroupedLast
    = "SELECT max(ts), sigma_x, sigma_y, x, y, r FROM displacement "
      "WHERE target_id = ?1 AND ts BETWEEN ?2 AND ?3 GROUP BY ts / ?4 ORDER BY 1 DESC LIMIT ?5";

// The grouped queries of one target. `none` never comes here (the plain queries serve
// it); a method outside the list reads the last record of each bucket.
constexpr HistorySql kGroupedQueries {
    kGroupedLast, kGroupedAverage, kGroupedMax, kGroupedMin, kGroupedFirst, kGroupedLast};

struct Query : HistoryQuery {
    std::optional<QString> targetId;
};

bool isReduction(FilterMethod m)
{
    return m == FilterMethod::average || m == FilterMethod::max || m == FilterMethod::min;
}

void logBadRow()
{
    errorLog(QStringLiteral("Skipped a displacement row whose time is not an integer (bad data)"));
}

// Reads rows of (target id, ts, five values) into `rows`.
void readTargetRows(SqliteStatement& st, QList<DisplacementRow>& rows)
{
    while (st.step()) {
        if (!st.isInteger(1)) {
            logBadRow();
            continue;
        }
        rows.append({st.text(0), st.int64(1), st.real(2), st.real(3), st.real(4), st.real(5), st.real(6)});
    }
}

// The plain query of every target, tried from the newest part of the window back
// (1,000 ms per wanted row, then 8 times as far ...).
QList<DisplacementRow> plainOfAllTargets(SqliteDatabase& db, const Query& q)
{
    QList<DisplacementRow> rows;
    SqliteStatement st = db.prepare(kPlainOfAllTargets);
    readNewestFirst(st, q, 1000, rows, [&](std::int64_t lower) {
        st.bind(1, lower);
        st.bind(2, q.end);
        st.bind(3, q.limit);
        readTargetRows(st, rows);
    });
    return rows;
}

QList<DisplacementRow> plainOfTarget(SqliteDatabase& db, const Query& q)
{
    QList<DisplacementRow> rows;
    SqliteStatement st = db.prepare(kPlainOfTarget);
    st.bind(1, *q.targetId);
    st.bind(2, q.start);
    st.bind(3, q.end);
    st.bind(4, q.limit);
    readTargetRows(st, rows);
    return rows;
}

BucketReduction reductionOf(FilterMethod m)
{
    return m == FilterMethod::max ? BucketReduction::maximum
        : m == FilterMethod::min  ? BucketReduction::minimum
                                  : BucketReduction::average;
}

// Reads rows of (ts, five values) into `rows`, with the requested target id.
void readValueRows(SqliteStatement& st, const Query& q, QList<DisplacementRow>& rows)
{
    while (st.step()) {
        if (!st.isInteger(0)) {
            logBadRow();
            continue;
        }
        rows.append({*q.targetId, st.int64(0), st.real(1), st.real(2), st.real(3), st.real(4), st.real(5)});
    }
}

// Below this many buckets a reduced window is read in one piece; a longer one is read
// in parts of whole buckets, at most kMaxParts, none under kMinPartBuckets buckets.
constexpr std::int64_t kSplitFromBuckets = 512;
constexpr std::int64_t kMinPartBuckets = 128;
constexpr std::int64_t kMaxParts = 8;
// Threads besides the database worker that read parts, at most.
constexpr unsigned kMaxHelpers = 3;

// The reduced buckets of [lower, upper] (whole buckets), newest first.
std::vector<BucketStats> readBuckets(SqliteStatement& st, const Query& q, std::int64_t lower, std::int64_t upper)
{
    st.reset();
    st.bind(1, static_cast<int>(reductionOf(q.method)));
    st.bind(2, q.groupTime);
    st.bind(3, q.limit);
    st.bind(4, *q.targetId);
    st.bind(5, lower);
    st.bind(6, upper);
    return st.step() ? bucketStatsRows(st.blob(0)) : std::vector<BucketStats> {};
}

// A read-only connection of a helper thread. It lives for one query, so its page cache
// would start empty: it reads the file through a memory map instead (256 MB at most),
// without copying its pages.
struct HelperReader {
    explicit HelperReader(const QString& path)
        : db(path, SqliteDatabase::Access::readOnly)
        , st(prepare(db))
    {
    }

    static SqliteStatement prepare(SqliteDatabase& db)
    {
        sqlite3_busy_timeout(db.handle(), DatabaseRegistry::kBusyTimeoutMs);
        db.exec("PRAGMA mmap_size = 268435456");
        registerBucketAggregates(db);
        return db.prepare(kBucketStats);
    }

    SqliteDatabase db;
    SqliteStatement st;
};

// A window of whole buckets cut into parts, read by the database worker and helper
// threads at once: each thread takes the next part not yet taken until none is left,
// so a thread that the machine keeps waiting reads fewer parts. Parts are numbered
// from the newest.
class PartedRead {
public:
    PartedRead(const Query& q, std::int64_t lower, std::int64_t parts)
        : m_q(q)
    {
        const std::int64_t buckets = (q.end - lower) / q.groupTime + 1;
        const std::int64_t per = (buckets + parts - 1) / parts;
        for (std::int64_t upper = q.end; upper >= lower;) {
            std::int64_t from = upper - upper % q.groupTime - (per - 1) * q.groupTime;
            from = from <= lower ? lower : from;
            m_parts.push_back({from, upper, {}, false});
            upper = from - 1;
        }
    }

    std::size_t partCount() const { return m_parts.size(); }

    // Reads parts on `st` until none is left. A helper's failure leaves its part unread
    // and stops the helper; the worker reads what is left over afterwards.
    void readParts(SqliteStatement& st)
    {
        for (std::size_t i = m_next++; i < m_parts.size(); i = m_next++) {
            Part& part = m_parts[i];
            part.buckets = readBuckets(st, m_q, part.lower, part.upper);
            part.read = true;
        }
    }

    void readLeftOver(SqliteStatement& st)
    {
        for (Part& part : m_parts) {
            if (!part.read) {
                part.buckets = readBuckets(st, m_q, part.lower, part.upper);
                part.read = true;
            }
        }
    }

    // Appends the buckets, newest first, up to the query's limit.
    void appendTo(QList<DisplacementRow>& rows) const
    {
        for (const Part& part : m_parts) {
            for (const BucketStats& b : part.buckets) {
                if (rows.size() >= m_q.limit) {
                    return;
                }
                rows.append({*m_q.targetId, b.start, b.values[0], b.values[1], b.values[2], b.values[3], b.values[4]});
            }
        }
    }

private:
    struct Part {
        std::int64_t lower;
        std::int64_t upper;
        std::vector<BucketStats> buckets;
        bool read;
    };

    const Query& m_q;
    std::vector<Part> m_parts;
    std::atomic<std::size_t> m_next {0};
};

unsigned helperCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::min(kMaxHelpers, cores > 1 ? cores - 1 : 1U);
}

// Average, maximum or minimum per bucket, from the newest buckets back: the first
// lower bound that yields `limit` buckets gives the rows of the whole window. Reducing
// reads every record of the window; a long window is read in parts by the database
// worker and helper threads at once, each helper on a read-only connection of its own,
// so that the wait is a fraction as long.
void reducedBuckets(SqliteDatabase& db, const Query& q, QList<DisplacementRow>& rows)
{
    SqliteStatement st = db.prepare(kBucketStats);
    readNewestFirst(st, q, q.groupTime, rows, [&](std::int64_t lower) {
        const std::int64_t buckets = (q.end - lower) / q.groupTime;
        const std::int64_t parts
            = buckets < kSplitFromBuckets ? 1 : std::clamp<std::int64_t>(buckets / kMinPartBuckets, 1, kMaxParts);
        PartedRead read(q, lower, parts);
        {
            std::vector<std::thread> helpers;
            struct Join {
                std::vector<std::thread>& threads;
                ~Join()
                {
                    for (std::thread& t : threads) {
                        t.join();
                    }
                }
            } join {helpers};
            const auto count = std::min<std::size_t>(helperCount(), read.partCount() - 1);
            for (std::size_t i = 0; i < count; ++i) {
                helpers.emplace_back([&read, path = db.path()] {
                    try {
                        HelperReader reader(path);
                        read.readParts(reader.st);
                    } catch (...) {
                        // The part it was reading stays unread; the worker reads it below.
                    }
                });
            }
            read.readParts(st);
        }
        read.readLeftOver(st);
        read.appendTo(rows);
    });
}

// Appends to `rows` as it reads, so that a failure leaves what was read.
void grouped(SqliteDatabase& db, const Query& q, QList<DisplacementRow>& rows)
{
    // Both fast forms bucket by [kG, (k+1)G), which both bucket rules give for ts >= 0.
    const bool fast = q.start >= 0 && q.groupTime > 0;
    if (fast && isReduction(q.method)) {
        reducedBuckets(db, q, rows);
        return;
    }
    const char* sql = !fast               ? kGroupedQueries.of(q.method)
        : q.method == FilterMethod::first ? kBucketFirst
                                          : kBucketLast;
    SqliteStatement st = db.prepare(sql);
    st.bind(1, *q.targetId);
    st.bind(2, q.start);
    st.bind(3, q.end);
    st.bind(4, q.groupTime);
    st.bind(5, q.limit);
    readValueRows(st, q, rows);
}

} // namespace

DatabaseSpec TelemetryRepository::spec(const QString& deviceId)
{
    DatabaseSpec spec = deviceDatabaseSpec(deviceId, telemetry_schema::kFileName, telemetry_schema::kVersion);
    spec.onConfigure = [](SqliteDatabase& db) {
        registerBucketAggregates(db);
        // History queries go back over the same newest records at every change of
        // the chart query: keep up to 32 MB of them in memory while the device page
        // is open, instead of reading them from the file each time.
        db.exec("PRAGMA cache_size = -32768");
    };
    spec.onCreate = [](SqliteDatabase& db) {
        for (const char* sql : telemetry_schema::kCreateStatements) {
            db.exec(sql);
        }
    };
    return spec;
}

QCoro::Task<QList<DisplacementRow>> TelemetryRepository::queryTargetDisplacement(QString deviceId,
    std::int64_t startTime, std::int64_t endTime, FilterMethod filterMethod, std::int64_t groupTime,
    std::int64_t maxDataCount, std::optional<QString> targetId)
{
    // A negative limit would mean "no limit" to SQLite.
    const Query q {
        {deviceId, startTime, endTime, filterMethod, groupTime, std::max<std::int64_t>(maxDataCount, 0)}, targetId};
    if (!q.targetId || q.method == FilterMethod::none) {
        return m_worker->run([q](DatabaseRegistry& registry) {
            SqliteDatabase& db = registry.open(spec(q.deviceId));
            return q.targetId ? plainOfTarget(db, q) : plainOfAllTargets(db, q);
        });
    }
    return m_worker->run([q](DatabaseRegistry& registry) {
        QList<DisplacementRow> rows;
        try {
            grouped(registry.open(spec(q.deviceId)), q, rows);
        } catch (const std::exception& e) {
            errorLog(QStringLiteral("查询标靶数据失败：") + QString::fromUtf8(e.what()));
        }
        return rows;
    });
}

QCoro::Task<> TelemetryRepository::closeDeviceDatabase(QString deviceId)
{
    return m_worker->run([deviceId](DatabaseRegistry& registry) {
        try {
            registry.close(spec(deviceId).path);
        } catch (const std::exception&) {
            // An id that cannot name a folder has no open file.
        }
    });
}
