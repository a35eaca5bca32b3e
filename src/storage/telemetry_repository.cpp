#include "storage/telemetry_repository.h"

#include "core/folders.h"
#include "core/log.h"
#include "core/telemetry_schema.h"
#include "storage/bucket_aggregates.h"
#include "storage/database_worker.h"
#include "storage/history_window.h"

#include <QDir>

#include <algorithm>
#include <limits>

namespace {

constexpr const char* kPlainOfTarget
    = "SELECT target_id, ts, sigma_x, sigma_y, x, y, r FROM displacement "
      "WHERE target_id = ?1 AND ts BETWEEN ?2 AND ?3 ORDER BY ts DESC LIMIT ?4";

constexpr const char* kPlainOfAllTargets
    = "SELECT target_id, ts, sigma_x, sigma_y, x, y, r FROM displacement "
      "WHERE ts BETWEEN ?1 AND ?2 ORDER BY ts DESC, target_id LIMIT ?3";

// The bucketed queries walk the buckets of one target from the newest down, each
// step one index seek to the latest record below the current bucket, and reduce
// each bucket by reading only its own records: no sort of the window's records,
// and nothing older than the returned buckets is read. They need ts >= 0 (then
// ts - ts % G and ts / G both bucket by [kG, (k+1)G)). ?1 target, ?2 start,
// ?3 end, ?4 group time, ?5 limit.
#define WY_BUCKET_WALK                                                                                   \
    "WITH RECURSIVE bucket(last_ts) AS ("                                                                \
    "SELECT (SELECT max(ts) FROM displacement WHERE target_id = ?1 AND ts BETWEEN ?2 AND ?3) "           \
    "UNION ALL "                                                                                         \
    "SELECT (SELECT max(ts) FROM displacement WHERE target_id = ?1 AND ts >= ?2 "                        \
    "AND ts < last_ts - last_ts % ?4) FROM bucket WHERE last_ts IS NOT NULL "                            \
    "LIMIT ?5) "

#define WY_BUCKET_REDUCE(fn)                                                                             \
    WY_BUCKET_WALK "SELECT start_ts, (SELECT " fn "(sigma_x, sigma_y, x, y, r) FROM displacement "       \
                   "WHERE target_id = ?1 AND ts >= max(start_ts, ?2) AND ts <= last_ts) "                \
                   "FROM (SELECT last_ts, last_ts - last_ts % ?4 AS start_ts FROM bucket "               \
                   "WHERE last_ts IS NOT NULL) ORDER BY start_ts DESC"

constexpr const char* kBucketAverage = WY_BUCKET_REDUCE("bucket_avg");
constexpr const char* kBucketMax = WY_BUCKET_REDUCE("bucket_max");
constexpr const char* kBucketMin = WY_BUCKET_REDUCE("bucket_min");

constexpr const char* kBucketLast
    = WY_BUCKET_WALK "SELECT d.ts, d.sigma_x, d.sigma_y, d.x, d.y, d.r FROM bucket "
                     "JOIN displacement d ON d.target_id = ?1 AND d.ts = bucket.last_ts "
                     "WHERE bucket.last_ts IS NOT NULL ORDER BY d.ts DESC";

constexpr const char* kBucketFirst
    = WY_BUCKET_WALK "SELECT d.ts, d.sigma_x, d.sigma_y, d.x, d.y, d.r FROM bucket "
                     "JOIN displacement d ON d.target_id = ?1 AND d.ts = (SELECT min(ts) FROM displacement "
                     "WHERE target_id = ?1 AND ts >= max(bucket.last_ts - bucket.last_ts % ?4, ?2) "
                     "AND ts <= bucket.last_ts) "
                     "WHERE bucket.last_ts IS NOT NULL ORDER BY d.ts DESC";

#undef WY_BUCKET_REDUCE
#undef WY_BUCKET_WALK

// The same results for any window and group time, by plain grouping (a sort of the
// window's records): used where the walk above does not apply. ?1 target, ?2
// start, ?3 end, ?4 group time, ?5 limit.
#define WY_GROUPED(fn)                                                                                   \
    "SELECT ts - ts % ?4 AS bucket, " fn "(sigma_x, sigma_y, x, y, r) FROM displacement "                \
    "WHERE target_id = ?1 AND ts BETWEEN ?2 AND ?3 GROUP BY bucket ORDER BY bucket DESC LIMIT ?5"

constexpr const char* kGroupedAverage = WY_GROUPED("bucket_avg");
constexpr const char* kGroupedMax = WY_GROUPED("bucket_max");
constexpr const char* kGroupedMin = WY_GROUPED("bucket_min");

#undef WY_GROUPED

constexpr const char* kGroupedFirst
    = "SELECT min(ts), sigma_x, sigma_y, x, y, r FROM displacement "
      "WHERE target_id = ?1 AND ts BETWEEN ?2 AND ?3 GROUP BY ts / ?4 ORDER BY 1 DESC LIMIT ?5";

constexpr const char* kGroupedLast
    = "SELECT max(ts), sigma_x, sigma_y, x, y, r FROM displacement "
      "WHERE target_id = ?1 AND ts BETWEEN ?2 AND ?3 GROUP BY ts / ?4 ORDER BY 1 DESC LIMIT ?5";

struct Query {
    QString deviceId;
    std::int64_t start = 0;
    std::int64_t end = 0;
    FilterMethod method = FilterMethod::none;
    std::int64_t groupTime = 0;
    std::int64_t limit = 0;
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

// The plain query of every target, tried from the newest part of the window back
// (1,000 ms per wanted row, then 8 times as far ...).
QList<DisplacementRow> plainOfAllTargets(SqliteDatabase& db, const Query& q)
{
    QList<DisplacementRow> rows;
    SqliteStatement st = db.prepare(kPlainOfAllTargets);
    for (const std::int64_t lower : historyLowerBounds(q.start, q.end, 1000, q.limit)) {
        rows.clear();
        st.reset();
        st.bind(1, lower);
        st.bind(2, q.end);
        st.bind(3, q.limit);
        while (st.step()) {
            if (!st.isInteger(1)) {
                logBadRow();
                continue;
            }
            rows.append({st.text(0), st.int64(1), st.real(2), st.real(3), st.real(4), st.real(5), st.real(6)});
        }
        if (rows.size() >= q.limit) {
            break;
        }
    }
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
    while (st.step()) {
        if (!st.isInteger(1)) {
            logBadRow();
            continue;
        }
        rows.append({st.text(0), st.int64(1), st.real(2), st.real(3), st.real(4), st.real(5), st.real(6)});
    }
    return rows;
}

const char* groupedSql(FilterMethod m, bool walk)
{
    switch (m) {
    case FilterMethod::average:
        return walk ? kBucketAverage : kGroupedAverage;
    case FilterMethod::max:
        return walk ? kBucketMax : kGroupedMax;
    case FilterMethod::min:
        return walk ? kBucketMin : kGroupedMin;
    case FilterMethod::first:
        return walk ? kBucketFirst : kGroupedFirst;
    case FilterMethod::last:
    default:
        return walk ? kBucketLast : kGroupedLast;
    }
}

// Appends to `rows` as it reads, so that a failure leaves what was read.
void grouped(SqliteDatabase& db, const Query& q, QList<DisplacementRow>& rows)
{
    // The walk adds the group time to no value, so only the sign matters.
    const bool walk = q.start >= 0 && q.groupTime > 0;
    SqliteStatement st = db.prepare(groupedSql(q.method, walk));
    st.bind(1, *q.targetId);
    st.bind(2, q.start);
    st.bind(3, q.end);
    st.bind(4, q.groupTime);
    st.bind(5, std::max<std::int64_t>(q.limit, 0));
    while (st.step()) {
        if (!st.isInteger(0)) {
            logBadRow();
            continue;
        }
        DisplacementRow row;
        row.targetId = *q.targetId;
        row.ts = st.int64(0);
        if (isReduction(q.method)) {
            const std::array<double, 5> v = bucketAggregateValues(st, 1);
            row.sigmaX = v[0];
            row.sigmaY = v[1];
            row.x = v[2];
            row.y = v[3];
            row.r = v[4];
        } else {
            row.sigmaX = st.real(1);
            row.sigmaY = st.real(2);
            row.x = st.real(3);
            row.y = st.real(4);
            row.r = st.real(5);
        }
        rows.append(row);
    }
}

} // namespace

DatabaseSpec TelemetryRepository::spec(const QString& deviceId)
{
    DatabaseSpec spec;
    spec.path = QDir(getDatabasePath(deviceId)).filePath(QString::fromLatin1(telemetry_schema::kFileName));
    spec.version = telemetry_schema::kVersion;
    spec.synchronous = DatabaseSpec::Synchronous::normal;
    spec.onConfigure = registerBucketAggregates;
    spec.onCreate = [](SqliteDatabase& db) {
        for (const char* sql : telemetry_schema::kCreateStatements) {
            db.exec(sql);
        }
    };
    return spec;
}

QCoro::Task<QList<DisplacementRow>> TelemetryRepository::queryTargetDisplacement(
    QString deviceId, std::int64_t startTime, std::int64_t endTime, FilterMethod filterMethod, std::int64_t groupTime,
    std::int64_t maxDataCount, std::optional<QString> targetId)
{
    // A negative limit would mean "no limit" to SQLite.
    const Query q {deviceId, startTime, endTime, filterMethod, groupTime, std::max<std::int64_t>(maxDataCount, 0),
        targetId};
    if (!q.targetId || q.method == FilterMethod::none) {
        return DatabaseWorker::instance().run([q](DatabaseRegistry& registry) {
            SqliteDatabase& db = registry.open(spec(q.deviceId));
            return q.targetId ? plainOfTarget(db, q) : plainOfAllTargets(db, q);
        });
    }
    return DatabaseWorker::instance().run([q](DatabaseRegistry& registry) {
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
    return DatabaseWorker::instance().run([deviceId](DatabaseRegistry& registry) {
        try {
            registry.close(spec(deviceId).path);
        } catch (const std::exception&) {
            // An id that cannot name a folder has no open file.
        }
    });
}
