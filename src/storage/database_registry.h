#pragma once

#include "storage/sqlite_database.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

// How one database file is opened: its schema version with the create and upgrade
// steps, and the durability of its commits.
struct DatabaseSpec {
    enum class Synchronous { full, normal };

    QString path;
    int version = 1;
    Synchronous synchronous = Synchronous::normal;
    // Runs on every opening, before the version steps (e.g. SQL functions).
    std::function<void(SqliteDatabase&)> onConfigure;
    // Runs when the file is new (stored version 0).
    std::function<void(SqliteDatabase&)> onCreate;
    // Runs when the stored version is lower than `version`.
    std::function<void(SqliteDatabase&, int oldVersion, int newVersion)> onUpgrade;
};

// The description of the database file `fileName` in the device's own folder, at `version`.
DatabaseSpec deviceDatabaseSpec(const QString& deviceId, const char* fileName, int version);

// The open database handles of the client, one per file: opening a file that is
// already open gives the handle already open. Lives on the database worker thread
// and is used only by the jobs that run there.
class DatabaseRegistry {
public:
    DatabaseRegistry() = default;
    DatabaseRegistry(const DatabaseRegistry&) = delete;
    DatabaseRegistry& operator=(const DatabaseRegistry&) = delete;

    // Opens the file (creating its folder and the file when missing) with the
    // write-ahead log, the database's own synchronous mode and a busy time-out; then runs the
    // create or upgrade step and stores the version, in one transaction. A failed
    // opening leaves nothing open. Throws DatabaseError.
    SqliteDatabase& open(const DatabaseSpec& spec);

    bool isOpen(const QString& path) const;
    // Closes the handle of that file; false when none was open.
    bool close(const QString& path);
    // Closes every handle of a file inside `folder` (at any depth); the count.
    int closeInside(const QString& folder);
    void closeAll();
    int openCount() const { return static_cast<int>(m_open.size()); }

    // How long a statement waits for another connection's lock (the measurement
    // engine writes the telemetry files) before it fails with "database is locked".
    static constexpr int kBusyTimeoutMs = 5000;

    static QString normalisedPath(const QString& path);

private:
    std::map<QString, std::unique_ptr<SqliteDatabase>> m_open;
};
