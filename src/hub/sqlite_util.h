#pragma once

// A thin RAII layer over the SQLite C API for the engine's own connections.

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hub {

class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    void bind(int index, std::string_view text); // copied by SQLite
    void bindStatic(int index, std::string_view text); // must outlive the step
    // Steps once: true for a row, false when done. Throws on error.
    bool step();
    void reset();
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    sqlite3* m_db = nullptr;
};

class Database {
public:
    // Opens (and with `create`, creates) the file. Throws SqliteError.
    Database(const std::string& path, bool create);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const char* sql);
    sqlite3* get() const { return m_db; }
    std::string errorText() const;

private:
    sqlite3* m_db = nullptr;
};

// Opens a device's telemetry database in `folder`, creating the folder, the file and
// its tables when missing; write-ahead logging so that readers and the writer of
// another job or of the client do not block each other.
std::string telemetryDatabasePath(const std::string& folder);
void prepareTelemetryDatabase(Database& db);

} // namespace hub
