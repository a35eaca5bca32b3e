/*
 * Fills a telemetry database from a record source, or cuts one back to a given time, each call on
 * a connection of its own. Checked results go through one helper that ends the program on an
 * error, so the code after a check relies on its success.
 */
#include "support/telemetry_fill.h"

#include "core/telemetry_schema.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

void check(int rc, sqlite3* db, const char* what)
{
    // A step reports success as SQLITE_DONE or SQLITE_ROW, not SQLITE_OK.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

} // namespace

void insertRecords(const std::string& folder, const RecordSource& source)
{
    fs::create_directories(folder);
    sqlite3* db = nullptr;
    check(sqlite3_open((fs::path(folder) / telemetry_schema::kFileName).c_str(), &db), db, "open");
    for (const char* sql : telemetry_schema::kCreateStatements) {
        check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, "create");
    }
    // Without this, SQLite would commit each insert on its own, which is far slower; an exit
    // before COMMIT leaves none of the rows.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db,
              "INSERT INTO displacement (target_id, ts, sigma_x, sigma_y, x, y, r, filtered, inserted) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
              -1, &st, nullptr),
        db, "prepare");
    for (const auto& [target, count] : source.recordCounts()) {
        for (std::int64_t i = 0; i < count; ++i) {
            const DisplacementRecordModel m = source.record(target, i);
            // A stepped statement takes new bindings only after a reset.
            sqlite3_reset(st);
            // SQLITE_STATIC makes SQLite read the text in place; target outlives the step.
            sqlite3_bind_text(st, 1, target.data(), static_cast<int>(target.size()), SQLITE_STATIC);
            sqlite3_bind_int64(st, 2, m.ts);
            sqlite3_bind_double(st, 3, m.sigmaX);
            sqlite3_bind_double(st, 4, m.sigmaY);
            sqlite3_bind_double(st, 5, m.x);
            sqlite3_bind_double(st, 6, m.y);
            sqlite3_bind_double(st, 7, m.r);
            sqlite3_bind_int(st, 8, m.filtered);
            sqlite3_bind_int(st, 9, m.inserted);
            check(sqlite3_step(st), db, "insert");
        }
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

void forgetSyncedRecords(const std::string& folder, std::int64_t lastKeptTs)
{
    sqlite3* db = nullptr;
    check(sqlite3_open((fs::path(folder) / telemetry_schema::kFileName).c_str(), &db), db, "open");
    // Waits up to 5 s for another connection's lock instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    // The bound is exclusive: with 1000, a record at 1000 stays and one at 1001 goes.
    check(sqlite3_prepare_v2(db, "DELETE FROM displacement WHERE ts > ?", -1, &st, nullptr), db, "prepare");
    sqlite3_bind_int64(st, 1, lastKeptTs);
    check(sqlite3_step(st), db, "delete");
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "DELETE FROM sync_chain", nullptr, nullptr, nullptr), db, "delete");
    sqlite3_close(db);
}
