// Benchmarks of the local stores, run on a generated telemetry database of 4 targets
// with 1,000,000 records each, one per second:
//
//   the average query (60 s buckets, at most 3,000 rows, over the whole range) and
//   the first-per-bucket query of the telemetry store, each against a plain scan of
//   exactly the rows the returned buckets cover (SELECT sum(x) ... BETWEEN), goals
//   at most 2.0 and 3.0 times its time;
//   the environment store's insert, one awaited row per push message, and a target
//   cache replacement of 1,000 targets, each beside the same statements run
//   directly on a connection of the benchmark's own (no goal; the rates are printed).
//
// The stores run on their database worker thread and hand their results back to
// this thread's event loop, as they do in the client; every measure alternates ours
// and the reference over several rounds.
#include "core/folders.h"
#include "core/json.h"
#include "core/telemetry_schema.h"
#include "storage/database_worker.h"
#include "storage/envstatus_repository.h"
#include "storage/target_cache_store.h"
#include "storage/telemetry_repository.h"
#include "support/bench_report.h"

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// At one record per second this is about 11.6 days of data per target, or 16,667 buckets of 60 s.
constexpr std::int64_t kRecordsPerTarget = 1000000;
// An exact multiple of kGroupMs, so the first record falls on a bucket edge and the first bucket
// holds a full 60 records.
constexpr std::int64_t kFirstTs = 1704067200000; // 2024-01-01T00:00:00Z
constexpr std::int64_t kStepMs = 1000;
constexpr std::int64_t kGroupMs = 60000;
constexpr std::int64_t kMaxRows = 3000;
constexpr int kRuns = 25;
const char* const kTargets[] = {"T1", "T2", "T3", "T4"};
const QString kDevice = QStringLiteral("BENCH-DEVICE");

// Rows and end-of-statement count as success along with SQLITE_OK, so the same call can wrap open,
// exec, prepare and step. Anything else prints SQLite's message and ends the process with status
// 2, so callers carry on without testing a result.
void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

// The caller owns the connection and must close it. WAL mode is stored in the database file, while
// the synchronous setting holds for this connection only. With NORMAL in WAL mode a commit does
// not wait for a disk sync of its own, which matters where every insert is its own transaction.
sqlite3* openDirect(const std::string& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db,
        "pragma");
    return db;
}

// Runs a coroutine to its end on this thread's event loop.
template <typename T> T await(QCoro::Task<T> task)
{
    // An optional, so that T needs no default constructor. It is filled before the flag is set, so
    // once the wait is over it holds a value.
    std::optional<T> result;
    bool done = false;
    QEventLoop loop;
    // Everything comes in as a parameter and nothing is captured, so the task and the pointers
    // live in the coroutine's own frame. The pointers refer to locals of await, which stay alive
    // because it returns only after the flag is set.
    auto drive = [](QCoro::Task<T> t, std::optional<T>* out, bool* finished, QEventLoop* l) -> QCoro::Task<> {
        out->emplace(co_await std::move(t));
        *finished = true;
        l->quit();
    };
    QCoro::Task<> driver = drive(std::move(task), &result, &done, &loop);
    // A QCoro task starts running when it is called, so a task that never had to suspend is
    // finished by now. Its quit() then came before exec() and had no effect, and entering the loop
    // would wait forever.
    if (!done) {
        loop.exec();
    }
    return std::move(*result);
}

// The same wait as await, kept apart because a void result cannot be held in an optional. The flag
// again guards against entering the loop after the task has already finished.
void awaitVoid(QCoro::Task<> task)
{
    bool done = false;
    QEventLoop loop;
    auto drive = [](QCoro::Task<> t, bool* finished, QEventLoop* l) -> QCoro::Task<> {
        co_await std::move(t);
        *finished = true;
        l->quit();
    };
    QCoro::Task<> driver = drive(std::move(task), &done, &loop);
    if (!done) {
        loop.exec();
    }
}

// The clock is steady, so a change of the system time during the work cannot distort the result.
// For coroutine work the callable must do its own waiting, as the callers here do through await;
// otherwise only the start would be timed.
double millisecondsOf(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// 4 targets x 1,000,000 records, one per second, written straight into the file the
// telemetry store opens.
void generate(const QString& file)
{
    // SQLite creates a missing database file but not the folders above it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    sqlite3* db = openDirect(file.toStdString());
    for (const char* sql : telemetry_schema::kCreateStatements) {
        check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, "create");
    }
    // One transaction spans all 4,000,000 inserts. Without the BEGIN each insert would commit by
    // itself and generating the data would take far longer.
    check(sqlite3_exec(db, "PRAGMA user_version = 1; BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO displacement VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)", -1, &st, nullptr), db,
        "prepare");
    // The fixed seed gives the same data on each run with the same standard library, so results of
    // separate runs can be compared.
    std::mt19937_64 rng(42);
    std::normal_distribution<double> noise(0.0, 0.3);
    for (const char* target : kTargets) {
        // These two values drift as a random walk with small steps, starting again at zero for
        // each target, while the other measured values are independent noise.
        double x = 0, y = 0;
        for (std::int64_t i = 0; i < kRecordsPerTarget; ++i) {
            x += noise(rng) * 0.01;
            y += noise(rng) * 0.01;
            sqlite3_bind_text(st, 1, target, -1, SQLITE_STATIC);
            // Record 0 gets kFirstTs and record 999,999 gets kFirstTs + 999,999,000, the same last
            // timestamp that benchHistoryQuery computes as its end.
            sqlite3_bind_int64(st, 2, kFirstTs + i * kStepMs);
            sqlite3_bind_double(st, 3, noise(rng));
            sqlite3_bind_double(st, 4, noise(rng));
            sqlite3_bind_double(st, 5, x);
            sqlite3_bind_double(st, 6, y);
            sqlite3_bind_double(st, 7, 12.0 + noise(rng));
            check(sqlite3_step(st), db, "insert");
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(st);
        }
    }
    // The statement has to go before the connection, since sqlite3_close refuses to close while a
    // prepared statement remains. Closing the last connection also moves the WAL contents into the
    // main file.
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// The plain scan of the rows in [from, to] of one target.
class ReferenceScan {
public:
    // Opens the file read-only, so it must already exist with its displacement table. The
    // statement is prepared once here, which keeps SQL parsing out of the timed runs.
    explicit ReferenceScan(const QString& file)
    {
        check(sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr), m_db, "open");
        check(sqlite3_prepare_v2(m_db, "SELECT sum(x) FROM displacement WHERE target_id = ? AND ts BETWEEN ? AND ?", -1,
                  &m_st, nullptr),
            m_db, "prepare");
    }
    ~ReferenceScan()
    {
        sqlite3_finalize(m_st);
        sqlite3_close(m_db);
    }

    // An aggregate without GROUP BY yields exactly one row, so a single step performs the whole
    // scan. Both bounds are inclusive. With no matching rows the sum is NULL, which is read as
    // 0.0. The column must be read before the reset, which discards the row.
    double run(const char* target, std::int64_t from, std::int64_t to)
    {
        sqlite3_bind_text(m_st, 1, target, -1, SQLITE_STATIC);
        sqlite3_bind_int64(m_st, 2, from);
        sqlite3_bind_int64(m_st, 3, to);
        check(sqlite3_step(m_st), m_db, "scan");
        const double sum = sqlite3_column_double(m_st, 0);
        sqlite3_reset(m_st);
        return sum;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_st = nullptr;
};

// Scan results are stored here because a write to a volatile cannot be optimised away.
volatile double g_sink = 0;

// A history query of the store against the plain scan of the rows its buckets cover.
void benchHistoryQuery(const QString& telemetryFile, FilterMethod method, const char* name, const char* goal)
{
    // Runs the query once to learn which rows come back, derives the time range they cover, and
    // only then times both sides. The reference therefore depends on the store's answer, and the
    // rows must be ordered newest first for the range to be right.
    TelemetryRepository repo {DatabaseWorker::instance()};
    const char* target = "T2";
    const std::int64_t start = kFirstTs;
    const std::int64_t end = kFirstTs + (kRecordsPerTarget - 1) * kStepMs;
    QList<DisplacementRow> rows;
    auto ours = [&] {
        rows = await(
            repo.queryTargetDisplacement(kDevice, start, end, method, kGroupMs, kMaxRows, QString::fromLatin1(target)));
    };
    // This first call also keeps the cost of opening out of the samples.
    ours(); // opens the file
    // There are 16,667 buckets in the range, so the row limit must take effect. Any other count
    // would mean that the scan below covers a different amount of data from the one intended.
    if (rows.size() != kMaxRows) {
        std::fprintf(stderr, "%s: %lld rows instead of %lld\n", name, static_cast<long long>(rows.size()),
            static_cast<long long>(kMaxRows));
        std::exit(2);
    }
    // The buckets the rows stand for: from the oldest one's start to the window's end.
    const std::int64_t oldest = rows.back().ts;
    // Rounds the timestamp down to its bucket's start, since a row may carry a time inside the
    // bucket: 1704067265000 % 60000 is 5000, which gives 1704067260000. The max keeps the range
    // from beginning before the queried window.
    const std::int64_t from = std::max(start, oldest - oldest % kGroupMs);
    ReferenceScan reference(telemetryFile);
    // An untimed scan, so that the reference also starts warm.
    g_sink = reference.run(target, from, end);

    const RatioSamples samples = interleave(
        kRuns, [&] { return millisecondsOf(ours); },
        [&] { return millisecondsOf([&] { g_sink = reference.run(target, from, end); }); });
    // Both ends count, hence the + 1. If the newest 3,000 buckets came back, 2,999 are full and
    // the last holds 40 records, which makes 179,980.
    std::printf("%s: %lld rows covering %lld records\n", name, static_cast<long long>(rows.size()),
        static_cast<long long>((end - from) / kStepMs + 1));
    printBenchLine(name, samples, "ms", "ms", goal);
}

// The environment object of one push message.
Json environmentObject(std::int64_t ts, std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> value(0.0, 100.0);
    Json env = Json::object();
    env["ts"] = ts;
    for (const char* metric : EnvstatusRow::kMetricNames) {
        env[metric] = value(rng);
    }
    env["wyDeviceStatus"] = "2";
    return env;
}

// Both sides draw timestamps from the same counter, which moves on by 1 ms per row. Each insert
// therefore adds a new key, and neither side ever replaces an existing row.
void benchEnvironmentInsert(const QString& folder)
{
    constexpr int kRows = 2000;
    EnvstatusRepository repo {DatabaseWorker::instance()};
    std::mt19937_64 rng(1);
    std::int64_t ts = kFirstTs;
    auto ours = [&] {
        for (int i = 0; i < kRows; ++i) {
            Json telemetry = Json::object();
            telemetry["DeviceEnvStatus"] = environmentObject(ts++, rng);
            // Waits for each insert before building the next message, so the figure includes a
            // full trip to the worker thread and back for each row.
            if (!await(repo.insertRecord(kDevice, telemetry))) {
                std::fprintf(stderr, "environment insert failed\n");
                std::exit(2);
            }
        }
    };
    sqlite3* db = openDirect((folder + QStringLiteral("/direct-envstatus.db")).toStdString());
    check(sqlite3_exec(
              db, "CREATE TABLE envstatus (ts bigint primary key, json_data text not null)", nullptr, nullptr, nullptr),
        db, "create");
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO envstatus (ts, json_data) VALUES (?, ?)", -1, &st, nullptr),
        db, "prepare");
    // There is no BEGIN, so each row commits by itself. Building and serialising the JSON stays
    // inside the timed part, because our side also builds its message there.
    auto reference = [&] {
        for (int i = 0; i < kRows; ++i) {
            const std::string text = dumpJson(environmentObject(ts, rng));
            // The increment happens here and not in the line above, so the key and the ts inside
            // the JSON are the same.
            sqlite3_bind_int64(st, 1, ts++);
            sqlite3_bind_text(st, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            check(sqlite3_step(st), db, "insert");
            sqlite3_reset(st);
        }
    };
    // Converts milliseconds per batch to microseconds per row: 40 ms for 2,000 rows is 20 us. The
    // rate printed below is 1e6 divided by that, here 50,000 rows/s.
    const auto perRow = [&](const std::function<void()>& work) { return millisecondsOf(work) * 1000.0 / kRows; };
    const RatioSamples samples = interleave(
        kMinRounds, [&] { return perRow(ours); }, [&] { return perRow(reference); });
    sqlite3_finalize(st);
    sqlite3_close(db);
    const RatioSummary summary = summarise(samples);
    std::printf("storage_envstatus_insert_per_push: %.0f rows/s through the store, %.0f rows/s direct\n",
        1e6 / summary.ours, 1e6 / summary.reference);
    printBenchLine("storage_envstatus_insert_per_push", samples, "us/row", "us/row", "none");
}

// Ids run from "1" upwards and are distinct. The distance, cruising path and point, traRoi and
// linkId must stay set, because the reference insert dereferences them without a test. The
// transition relation must match the "[1,2]" text written there.
Target benchTarget(int i)
{
    Target t;
    t.targetId = QString::number(i + 1);
    t.name = QStringLiteral("Target %1").arg(i + 1);
    t.cameraId = i % 2;
    t.roi = ROI {100 + i, 200 + i, 150, 150, 1, 1};
    t.actualMeasureDistance = 25.0 + i;
    t.targetModel = QStringLiteral("CB-K1");
    t.cruisingPath = 1;
    t.cruisingPoint = i % 8;
    t.traRoi = ROI {10, 20, 30, 40, 1, 1};
    t.transitionRelation = QList<std::int64_t> {1, 2};
    t.role = QStringLiteral("MP");
    t.linkId = QStringLiteral("0");
    return t;
}

void benchCacheReplacement(const QString& folder)
{
    constexpr int kTargetCount = 1000;
    QList<Target> targets;
    for (int i = 0; i < kTargetCount; ++i) {
        targets.append(benchTarget(i));
    }
    TargetCacheStore store {DatabaseWorker::instance()};
    auto ours = [&] {
        if (!await(store.replaceTargets(kDevice, targets))) {
            std::fprintf(stderr, "cache replacement failed\n");
            std::exit(2);
        }
    };
    // It also fills the cache, so each timed replacement, ours or the reference, removes 1,000
    // rows and inserts 1,000.
    ours(); // opens the file

    // The same rows through one prepared insert in one transaction on a file of the
    // same layout, read from the store's own file.
    const QString direct = folder + QStringLiteral("/direct-target.db");
    // The copy runs on the worker, through the registry's connection to the store's file. Waiting
    // for it matters, since the file is opened directly just below. VACUUM INTO needs a
    // destination that does not exist yet or is empty.
    awaitVoid(DatabaseWorker::instance().run([direct](DatabaseRegistry& registry) {
        SqliteStatement copy = registry.open(TargetCacheStore::spec(kDevice)).prepare("VACUUM INTO ?");
        copy.bind(1, direct);
        copy.run();
    }));
    sqlite3* db = openDirect(direct.toStdString());
    auto reference = [&] {
        check(sqlite3_exec(db, "BEGIN; DELETE FROM target", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt* st = nullptr;
        // The table has 23 columns but only 20 parameters, because pwm, brightness_thr and
        // created_time are literals. From pwm onwards the parameter number no longer equals the
        // column position: ref_point is the eighth column but takes ?7.
        check(sqlite3_prepare_v2(db,
                  "INSERT INTO target (target_id, camera_id, name, roi, target_model, "
                  "actual_measure_distance, pwm, ref_point, base_point, skip_measurement, "
                  "camera_exposure, brightness_thr, init_ts, created_time, last_update_ts, "
                  "self_adaption, cruising_path, cruising_point, tra_roi, transition_relation, role, "
                  "link_id, ir_auto_policy) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 5000, ?7, ?8, ?9, ?10, 225, "
                  "?11, 0, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)",
                  -1, &st, nullptr),
            db, "prepare");
        for (const Target& t : targets) {
            // The conversions to UTF-8 and JSON are part of the timed work. The strings last for
            // one iteration only, so they are bound as SQLITE_TRANSIENT, which makes SQLite take
            // its own copy.
            const std::string id = t.targetId.toStdString(), name = t.name.toStdString(),
                              roi = dumpJson(t.roi.toJson()), model = t.targetModel.toStdString(),
                              exposure = t.wyCameraExposure.toStdString(), tra = dumpJson(t.traRoi->toJson()),
                              rel = "[1,2]", role = t.role.toStdString(), link = t.linkId->toStdString();
            sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, t.cameraId);
            sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, roi.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, model.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 6, *t.actualMeasureDistance);
            // This is the four-letter JSON text, not an SQL NULL such as the one bound to the last
            // parameter.
            sqlite3_bind_text(st, 7, "null", -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 8, t.basePoint);
            sqlite3_bind_int(st, 9, t.skipMeasurement);
            sqlite3_bind_text(st, 10, exposure.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 11, t.initTs);
            sqlite3_bind_int64(st, 12, 0);
            sqlite3_bind_int(st, 13, t.selfAdaption);
            sqlite3_bind_int64(st, 14, *t.cruisingPath);
            sqlite3_bind_int64(st, 15, *t.cruisingPoint);
            sqlite3_bind_text(st, 16, tra.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 17, rel.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 18, role.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 19, link.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_null(st, 20);
            check(sqlite3_step(st), db, "insert");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    };
    const RatioSamples samples = interleave(
        kMinRounds, [&] { return millisecondsOf(ours); }, [&] { return millisecondsOf(reference); });
    sqlite3_close(db);
    const RatioSummary summary = summarise(samples);
    // The samples are milliseconds per 1,000 targets, so 20 ms prints as 50,000 targets/s.
    std::printf("storage_target_cache_replace_1000: %.0f targets/s through the store, %.0f targets/s direct\n",
        kTargetCount * 1000.0 / summary.ours, kTargetCount * 1000.0 / summary.reference);
    printBenchLine("storage_target_cache_replace_1000", samples, "ms", "ms", "none");
}

int runBench(int argc, char** argv)
{
    // The application object has to exist before any event loop runs, and it is declared before
    // the temporary folder so that it outlives it.
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    // Must come before the first database path is asked for, so that the databases land in the
    // temporary folder and not in the user's own.
    AppFolders::setOverrides(temp.path() + QStringLiteral("/Documents"), temp.path() + QStringLiteral("/AppSupport"));
    const QString telemetryFile
        = QDir(getDatabasePath(kDevice)).filePath(QString::fromLatin1(telemetry_schema::kFileName));

    // The file has to be complete before the first history query makes the store open it.
    const double generateMs = millisecondsOf([&] { generate(telemetryFile); });
    std::printf(
        "generated 4 x %lld records in %.1f s\n", static_cast<long long>(kRecordsPerTarget), generateMs / 1000.0);

    benchHistoryQuery(telemetryFile, FilterMethod::average, "storage_history_average_4x1M", "<=1.5");
    benchHistoryQuery(telemetryFile, FilterMethod::first, "storage_history_first_4x1M", "<=3.0");
    benchEnvironmentInsert(temp.path());
    benchCacheReplacement(temp.path());

    // The databases are closed while the event loop can still run and before the QTemporaryDir
    // destructor deletes the folder that holds them.
    awaitVoid(DatabaseWorker::instance().closeAllDatabases());
    return 0;
}

} // namespace

// An exception that escapes the benchmarks is reported and becomes exit status 2, the same status
// that the failed checks above use.
int main(int argc, char** argv)
{
    return runBenchmarkMain("bench_storage", [&] { return runBench(argc, argv); });
}
