/*
 * Stores environment objects as JSON text keyed by their time and reads them back, plain or
 * reduced per time bucket. insertRecord checks and serialises the object, then writes it in a job
 * on the database worker. query picks one of six SQL texts by filter method, and its job collects
 * rows through runQuery and readRows. SQL picks the metrics out of the JSON, so the select lists,
 * the aliases m0 to m11 and EnvstatusRow::kMetricNames must keep one order. Both calls turn
 * exceptions into a log line and a plain result.
 */
#include "storage/envstatus_repository.h"

#include "core/log.h"
#include "storage/database_worker.h"
#include "storage/history_window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// `bigint primary key` is not SQLite's `integer primary key`: ts is not the rowid but an ordinary
// column with its own unique index. It can therefore hold a value that is not an integer, which
// readRows looks out for, and the rowid that insertRecord tests is unrelated to the time.
constexpr const char* kCreateEnvstatus
    = "CREATE TABLE IF NOT EXISTS envstatus (ts bigint primary key, json_data text not null)";

// Because ts is unique, REPLACE deletes the earlier reading of that time and inserts a new row;
// the two JSON objects are not merged.
constexpr const char* kInsert = "INSERT OR REPLACE INTO envstatus (ts, json_data) VALUES (?1, ?2)";

// The twelve metrics, in the order of EnvstatusRow::kMetricNames.
#define WY_METRICS                                                                                                     \
    "json_extract(json_data, '$.wyBottomTemp'), "                                                                      \
    "json_extract(json_data, '$.outSideTemp'), "                                                                       \
    "json_extract(json_data, '$.outSideWet'), "                                                                        \
    "json_extract(json_data, '$.wyBottomPressure'), "                                                                  \
    "json_extract(json_data, '$.wyBat'), "                                                                             \
    "json_extract(json_data, '$.cpuTemp'), "                                                                           \
    "json_extract(json_data, '$.alsLx'), "                                                                             \
    "json_extract(json_data, '$.alsC'), "                                                                              \
    "json_extract(json_data, '$.alsR'), "                                                                              \
    "json_extract(json_data, '$.alsG'), "                                                                              \
    "json_extract(json_data, '$.alsB'), "                                                                              \
    "json_extract(json_data, '$.alsIr')"

// The metrics where they are numbers, NULL otherwise, so that SQL avg, max and
// min skip a text as they skip a missing value.
#define WY_NUMERIC_METRICS                                                                                             \
    "CASE WHEN json_type(json_data, '$.wyBottomTemp') IN ('integer', 'real') "                                         \
    "THEN json_extract(json_data, '$.wyBottomTemp') END AS m0, "                                                       \
    "CASE WHEN json_type(json_data, '$.outSideTemp') IN ('integer', 'real') "                                          \
    "THEN json_extract(json_data, '$.outSideTemp') END AS m1, "                                                        \
    "CASE WHEN json_type(json_data, '$.outSideWet') IN ('integer', 'real') "                                           \
    "THEN json_extract(json_data, '$.outSideWet') END AS m2, "                                                         \
    "CASE WHEN json_type(json_data, '$.wyBottomPressure') IN ('integer', 'real') "                                     \
    "THEN json_extract(json_data, '$.wyBottomPressure') END AS m3, "                                                   \
    "CASE WHEN json_type(json_data, '$.wyBat') IN ('integer', 'real') "                                                \
    "THEN json_extract(json_data, '$.wyBat') END AS m4, "                                                              \
    "CASE WHEN json_type(json_data, '$.cpuTemp') IN ('integer', 'real') "                                              \
    "THEN json_extract(json_data, '$.cpuTemp') END AS m5, "                                                            \
    "CASE WHEN json_type(json_data, '$.alsLx') IN ('integer', 'real') "                                                \
    "THEN json_extract(json_data, '$.alsLx') END AS m6, "                                                              \
    "CASE WHEN json_type(json_data, '$.alsC') IN ('integer', 'real') "                                                 \
    "THEN json_extract(json_data, '$.alsC') END AS m7, "                                                               \
    "CASE WHEN json_type(json_data, '$.alsR') IN ('integer', 'real') "                                                 \
    "THEN json_extract(json_data, '$.alsR') END AS m8, "                                                               \
    "CASE WHEN json_type(json_data, '$.alsG') IN ('integer', 'real') "                                                 \
    "THEN json_extract(json_data, '$.alsG') END AS m9, "                                                               \
    "CASE WHEN json_type(json_data, '$.alsB') IN ('integer', 'real') "                                                 \
    "THEN json_extract(json_data, '$.alsB') END AS m10, "                                                              \
    "CASE WHEN json_type(json_data, '$.alsIr') IN ('integer', 'real') "                                                \
    "THEN json_extract(json_data, '$.alsIr') END AS m11"

constexpr const char* kPlain
    = "SELECT ts, " WY_METRICS " FROM envstatus WHERE ts BETWEEN ?1 AND ?2 ORDER BY ts DESC LIMIT ?3";

// ?1 lower bound, ?2 end, ?3 group time, ?4 limit.
#define WY_REDUCE(fns)                                                                                                 \
    "SELECT bucket, " fns " FROM (SELECT ts - ts % ?3 AS bucket, " WY_NUMERIC_METRICS                                  \
    " FROM envstatus WHERE ts BETWEEN ?1 AND ?2) GROUP BY bucket ORDER BY bucket DESC LIMIT ?4"

// With a group time of 60000, the times 120000 and 125000 share bucket 120000, since 125000 -
// 125000 % 60000 = 120000. Values of 10, NULL and 20 average to 15, and a bucket without a number
// gives NULL. A group time of 0 makes the bucket itself NULL, and readRows skips such a row.
constexpr const char* kAverage = WY_REDUCE("avg(m0), avg(m1), avg(m2), avg(m3), avg(m4), avg(m5), "
                                           "avg(m6), avg(m7), avg(m8), avg(m9), avg(m10), avg(m11)");
constexpr const char* kMax = WY_REDUCE("max(m0), max(m1), max(m2), max(m3), max(m4), max(m5), "
                                       "max(m6), max(m7), max(m8), max(m9), max(m10), max(m11)");
constexpr const char* kMin = WY_REDUCE("min(m0), min(m1), min(m2), min(m3), min(m4), min(m5), "
                                       "min(m6), min(m7), min(m8), min(m9), min(m10), min(m11)");

// The other columns are those of the row with the smallest or largest ts.
constexpr const char* kFirst = "SELECT min(ts), " WY_METRICS
                               " FROM envstatus WHERE ts BETWEEN ?1 AND ?2 GROUP BY ts / ?3 ORDER BY 1 DESC LIMIT ?4";
// SQLite takes the bare columns from the row that supplied the value only while the query has a
// single min or max, so a second aggregate must not be added here. ts stays the reading's own
// time: with 120000 and 125000 in one bucket of 60000, the row of 125000 is returned under 125000.
constexpr const char* kLast = "SELECT max(ts), " WY_METRICS
                              " FROM envstatus WHERE ts BETWEEN ?1 AND ?2 GROUP BY ts / ?3 ORDER BY 1 DESC LIMIT ?4";

#undef WY_REDUCE
#undef WY_NUMERIC_METRICS
#undef WY_METRICS

// The order must follow HistorySql's members: all six are plain strings, so a swap compiles and
// answers with another reduction.
constexpr HistorySql kQueries {kPlain, kAverage, kMax, kMin, kFirst, kLast};

// Reads the rows of a prepared query into `rows`, skipping rows whose time is not
// an integer.
void readRows(SqliteStatement& st, QList<EnvstatusRow>& rows)
{
    while (st.step()) {
        // A real time such as 1000.5 can pass BETWEEN, and grouping can yield a NULL bucket;
        // neither gives a usable ts.
        if (!st.isInteger(0)) {
            errorLog(QStringLiteral("Skipped an environment row whose time is not an integer (bad data)"));
            continue;
        }
        EnvstatusRow row;
        row.ts = st.int64(0);
        for (int i = 0; i < EnvstatusRow::kMetricCount; ++i) {
            // Column 0 is the time, so metric i sits in column i + 1. A NULL or a text leaves the
            // metric empty instead of 0.
            if (st.isNumber(i + 1)) {
                row.metrics[static_cast<std::size_t>(i)] = st.real(i + 1);
            }
        }
        rows.append(row);
    }
}

// Appends to `rows` as it reads, so that a failure leaves what was read.
void runQuery(SqliteDatabase& db, const HistoryQuery& q, QList<EnvstatusRow>& rows)
{
    SqliteStatement st = db.prepare(kQueries.of(q.method));
    // The plain query takes three parameters, with the limit at ?3; the reductions take four, with
    // the group time at ?3 and the limit at ?4.
    if (q.method == FilterMethod::none) {
        // Newest first along the index of ts: no sort, and reading stops at the limit.
        st.bind(1, q.start);
        st.bind(2, q.end);
        st.bind(3, q.limit);
        readRows(st, rows);
        return;
    }
    // Grouping sorts what it reads: read only the newest buckets that can be
    // returned, going further back only when too few come back.
    readNewestFirst(st, q, q.groupTime, rows, [&](std::int64_t lower) {
        // One try from `lower`, the only value that differs between tries. The statement is
        // prepared once outside and bound again on each call.
        st.bind(1, lower);
        st.bind(2, q.end);
        st.bind(3, q.groupTime);
        st.bind(4, q.limit);
        readRows(st, rows);
    });
}

bool isIntegral(const Json& value)
{
    // Tested first because is_number_integer is true for unsigned values too. 9223372036854775808
    // is one above the int64 maximum and would turn negative when read as signed, so it is
    // refused.
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    }
    if (value.is_number_integer()) {
        return true;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 1700000000000.0 counts as an integer, 1.5 does not. The limit of 9.2e18 stays below
        // 2^63, about 9.22e18, so the cast to int64 in insertRecord is defined.
        return std::isfinite(d) && std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18;
    }
    return false;
}

} // namespace

DatabaseSpec EnvstatusRepository::spec(const QString& deviceId)
{
    DatabaseSpec spec = deviceDatabaseSpec(deviceId, kFileName, kVersion);
    spec.onCreate = [](SqliteDatabase& db) { db.exec(kCreateEnvstatus); };
    return spec;
}

QCoro::Task<bool> EnvstatusRepository::insertRecord(QString deviceId, Json telemetry)
{
    try {
        const Json* env = nullptr;
        if (telemetry.is_object()) {
            if (auto it = telemetry.find("DeviceEnvStatus"); it != telemetry.end() && it->is_object()) {
                env = &*it;
            }
        }
        if (!env) {
            throw std::runtime_error("no DeviceEnvStatus object");
        }
        const auto ts = env->find("ts");
        if (ts == env->end() || !isIntegral(*ts)) {
            throw std::runtime_error("DeviceEnvStatus.ts is not an integer");
        }
        // isIntegral has settled the range, so neither conversion can overflow or drop a fraction.
        // Integers avoid the way through double, which is exact only up to 2^53.
        const std::int64_t time
            = ts->is_number_integer() ? ts->get<std::int64_t>() : static_cast<std::int64_t>(ts->get<double>());
        // The whole object is kept, ts and unlisted members included, not just the twelve metrics.
        const QByteArray text = dumpJsonBytes(*env);
        // The job captures values and not `this`, and m_worker is read before the wait, so a
        // temporary repository may be gone while the job is pending.
        QCoro::Task<std::int64_t> task = m_worker->run([deviceId, time, text](DatabaseRegistry& registry) {
            SqliteDatabase& db = registry.open(spec(deviceId));
            SqliteStatement st = db.prepare(kInsert);
            st.bind(1, time);
            st.bindText(2, text);
            st.run();
            return db.lastInsertRowId();
        });
        const std::int64_t rowId = co_await std::move(task);
        co_return rowId > 0;
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("EnvstatusRepository.insertRecord 插入失败: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

QCoro::Task<QList<EnvstatusRow>> EnvstatusRepository::query(QString deviceId, std::int64_t startTime,
    std::int64_t endTime, FilterMethod filterMethod, std::int64_t groupTime, std::int64_t maxDataCount)
{
    // A negative limit would mean "no limit" to SQLite.
    const HistoryQuery q {
        deviceId, startTime, endTime, filterMethod, groupTime, std::max<std::int64_t>(maxDataCount, 0)};
    try {
        QCoro::Task<QList<EnvstatusRow>> task = m_worker->run([q](DatabaseRegistry& registry) {
            // Declared outside the inner try so that rows read before a failure are still
            // returned; an id that spec() refuses ends in the same catch with an empty list.
            QList<EnvstatusRow> rows;
            try {
                runQuery(registry.open(spec(q.deviceId)), q, rows);
            } catch (const std::exception& e) {
                errorLog(QStringLiteral("查询环境状态数据失败：") + QString::fromUtf8(e.what()));
            }
            return rows;
        });
        co_return co_await std::move(task);
    } catch (const std::exception& e) {
        // Reached when the failure lies outside the inner try, such as in handing the job to the
        // worker; there are no rows to return then.
        errorLog(QStringLiteral("查询环境状态数据失败：") + QString::fromUtf8(e.what()));
        co_return QList<EnvstatusRow>();
    }
}

QCoro::Task<> EnvstatusRepository::closeDeviceDatabase(QString deviceId)
{
    return m_worker->run([deviceId](DatabaseRegistry& registry) {
        try {
            // spec() is used just for the path and throws for an unusable id, so it belongs inside
            // the try. Running on the worker keeps the close from falling in the middle of a query
            // job.
            registry.close(spec(deviceId).path);
        } catch (const std::exception&) {
            // An id that cannot name a folder has no open file.
        }
    });
}
