/*
 * Gives the tests a real SQLite telemetry database to work on and ways to read results back.
 * fillTelemetry creates the tables and stores what a RecordSource generates, while storedRecords
 * and chainRows return rows as plain values that a test can compare with that same source. Each of
 * these opens its own connection through telemetryPath and closes it on return, so the file on
 * disk is the only state they share. readSpreadsheet stands apart from the database: it runs a
 * Python script on an exported workbook and parses the JSON it prints.
 */
#pragma once

// Helpers shared by the engine and hub tests: a device's telemetry database filled
// from a record source, the rows read back, and spreadsheets read by a real reader.

#include "core/json.h"
#include "core/telemetry_schema.h"
#include "record_source.h"
#include "support/test_data.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace enginetest {

// Takes the file name from the schema header, so that filling and reading meet in the same file.
inline std::string telemetryPath(const QString& folder)
{
    return QDir(folder).filePath(QString::fromLatin1(telemetry_schema::kFileName)).toStdString();
}

// Owns one connection for its lifetime. Copying is deleted because two owners would close the same
// handle twice.
class Sqlite {
public:
    explicit Sqlite(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
            throw std::runtime_error("cannot open " + path);
        }
        // Waits up to ten seconds for a lock held by another connection instead of failing at once
        // with SQLITE_BUSY.
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~Sqlite() { sqlite3_close(m_db); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The text is copied first, because SQLite allocated the buffer and it is freed before
            // the throw.
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }

    // Returns the first column of the first row, or -1 when the query gives no row. A NULL in that
    // column reads as 0.
    std::int64_t integer(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr);
        const std::int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    }

    // The handle stays owned by this object, so callers finalize their statements but do not close
    // it.
    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// The stored records of one target in ts order.
inline std::vector<DisplacementRecordModel> storedRecords(const QString& folder, const std::string& target)
{
    Sqlite db(telemetryPath(folder));
    sqlite3_stmt* st = nullptr;
    // The order of the selected columns fixes the indexes 0 to 7 read below; change both together.
    sqlite3_prepare_v2(db.get(),
        "SELECT ts, sigma_x, sigma_y, x, y, r, filtered, inserted FROM displacement "
        "WHERE target_id = ? ORDER BY ts",
        -1, &st, nullptr);
    sqlite3_bind_text(st, 1, target.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<DisplacementRecordModel> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        DisplacementRecordModel m;
        m.targetId = target;
        m.ts = sqlite3_column_int64(st, 0);
        m.sigmaX = sqlite3_column_double(st, 1);
        m.sigmaY = sqlite3_column_double(st, 2);
        m.x = sqlite3_column_double(st, 3);
        m.y = sqlite3_column_double(st, 4);
        m.r = sqlite3_column_double(st, 5);
        m.filtered = sqlite3_column_int(st, 6) != 0;
        m.inserted = sqlite3_column_int(st, 7) != 0;
        out.push_back(m);
    }
    sqlite3_finalize(st);
    return out;
}

// The synchronised ranges: (target, start, end) in order.
inline std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> chainRows(const QString& folder)
{
    Sqlite db(telemetryPath(folder));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db.get(), "SELECT target_id, start_ts, end_ts FROM sync_chain ORDER BY target_id, start_ts", -1, &st, nullptr);
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // SQLite's text pointer lasts only until the next step, so the string in the tuple takes a
        // copy here.
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int64(st, 1),
            sqlite3_column_int64(st, 2));
    }
    sqlite3_finalize(st);
    return out;
}

// Writes every record of the source into the folder's telemetry database.
inline void fillTelemetry(const QString& folder, const RecordSource& source)
{
    QDir().mkpath(folder);
    Sqlite db(telemetryPath(folder));
    for (const char* sql : telemetry_schema::kCreateStatements) {
        db.exec(sql);
    }
    // One transaction around all inserts; otherwise each row would be a commit of its own, far too
    // slow for tens of thousands of rows.
    db.exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.get(), "INSERT INTO displacement VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
    for (const auto& [target, count] : source.recordCounts()) {
        for (std::int64_t i = 0; i < count; ++i) {
            const DisplacementRecordModel m = source.record(target, i);
            // A statement that has been stepped must be reset before SQLite accepts new bindings.
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, target.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, m.ts);
            sqlite3_bind_double(st, 3, m.sigmaX);
            sqlite3_bind_double(st, 4, m.sigmaY);
            sqlite3_bind_double(st, 5, m.x);
            sqlite3_bind_double(st, 6, m.y);
            sqlite3_bind_double(st, 7, m.r);
            sqlite3_bind_int(st, 8, m.filtered);
            sqlite3_bind_int(st, 9, m.inserted);
            sqlite3_step(st);
        }
    }
    // Finalized before db goes out of scope, since sqlite3_close refuses to close a connection
    // with open statements.
    sqlite3_finalize(st);
    db.exec("COMMIT");
}

// The cells of a spreadsheet as read by openpyxl (tests/data/read_xlsx.py).
inline Json readSpreadsheet(const QString& path)
{
    // Debian's interpreter, which has python3-openpyxl, before any other on the path.
    const QString interpreter = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
        ? QStringLiteral("/usr/bin/python3")
        : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter, {testsupport::testDataDir() + QStringLiteral("/read_xlsx.py"), path});
    // waitForFinished is also false when the interpreter could not be started, so that case throws
    // as well.
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        throw std::runtime_error("read_xlsx.py failed: " + python.readAllStandardError().toStdString());
    }
    return parseJson(python.readAllStandardOutput());
}

} // namespace enginetest
