/*
 * Wraps SQLite connections and prepared statements so that their handles are released by
 * destructors and failures in opening, preparing, stepping and exec surface as SqliteError. A
 * Database must outlive the Statements made from it, since each keeps the raw connection to read
 * error texts. A reused Statement goes through reset, bind and step in that order.
 * prepareTelemetryDatabase brings an opened file to the telemetry schema inside one transaction.
 */
#include "hub/sqlite_util.h"

#include "core/telemetry_schema.h"

#include <filesystem>

namespace hub {

Statement::Statement(sqlite3* db, const char* sql)
    : m_db(db)
{
    // On failure SQLite leaves m_stmt null, so nothing leaks although a throwing constructor skips
    // the destructor.
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        throw SqliteError(sqlite3_errmsg(db));
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept
    : m_stmt(other.m_stmt)
    , m_db(other.m_db)
{
    // Leaves one owner of the handle; the moved-from object's destructor then finalizes null,
    // which SQLite ignores.
    other.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        m_db = other.m_db;
        other.m_stmt = nullptr;
    }
    return *this;
}

void Statement::bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(m_stmt, index, value);
}

void Statement::bind(int index, double value)
{
    sqlite3_bind_double(m_stmt, index, value);
}

void Statement::bind(int index, std::string_view text)
{
    sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bindStatic(int index, std::string_view text)
{
    sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    throw SqliteError(sqlite3_errmsg(m_db));
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset keeps the bound values; clearing them makes a parameter that is not bound
    // again NULL instead of a leftover from the previous row.
    sqlite3_clear_bindings(m_stmt);
}

Database::Database(const std::string& path, bool create)
{
    // NOMUTEX drops SQLite's own locking of the connection, so two threads must not use one
    // Database at the same time.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed;
        // the text is copied first because closing frees it.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError("Cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(m_db, 10000);
}

Database::~Database()
{
    sqlite3_close(m_db);
}

void Database::exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw SqliteError(message);
    }
}

std::string Database::errorText() const
{
    return sqlite3_errmsg(m_db);
}

std::string telemetryDatabasePath(const std::string& folder)
{
    return (std::filesystem::path(folder) / telemetry_schema::kFileName).string();
}

void prepareTelemetryDatabase(Database& db)
{
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA synchronous=NORMAL");
    // Takes the write lock before user_version is read, so two connections preparing the same file
    // take turns.
    db.exec("BEGIN IMMEDIATE");
    try {
        Statement version(db.get(), "PRAGMA user_version");
        const std::int64_t current = version.step() ? sqlite3_column_int64(version.get(), 0) : 0;
        for (const char* sql : telemetry_schema::kCreateStatements) {
            db.exec(sql);
        }
        // A new file reports 0 and gets stamped; a file that already carries a number keeps it.
        if (current == 0) {
            db.exec(("PRAGMA user_version=" + std::to_string(telemetry_schema::kVersion)).c_str());
        }
        db.exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace hub
