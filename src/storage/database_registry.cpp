/*
 * Opens SQLite files on request and keeps one handle for each normalised path. A first opening
 * creates the folder, configures the connection, brings the schema to the wanted version and only
 * then enters the handle in the map. Later openings return that handle until one of the close
 * methods erases it, which ends every reference given out.
 */
#include "storage/database_registry.h"

#include "core/folders.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

namespace {

void configure(SqliteDatabase& db, const DatabaseSpec& spec)
{
    // Comes first so that the statements below can wait for a lock instead of failing at once.
    sqlite3_busy_timeout(db.handle(), DatabaseRegistry::kBusyTimeoutMs);
    {
        // The pragma answers with the journal mode now in force.
        SqliteStatement wal = db.prepare("PRAGMA journal_mode=WAL");
        wal.run();
    }
    // SQLite keeps this setting per connection, not in the file, so each opening has to set it.
    db.exec(
        spec.synchronous == DatabaseSpec::Synchronous::full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    if (spec.onConfigure) {
        spec.onConfigure(db);
    }
}

void applyVersion(SqliteDatabase& db, const DatabaseSpec& spec)
{
    // Quick check outside a write transaction: an up-to-date file needs no lock.
    if (db.userVersion() == spec.version) {
        return;
    }
    db.transaction(
        [&] {
            // Read again under the write lock: another connection may have done the step since the
            // check above, and then nothing is left to do.
            const int stored = db.userVersion();
            if (stored == 0) {
                if (spec.onCreate) {
                    spec.onCreate(db);
                }
            } else if (stored < spec.version) {
                if (spec.onUpgrade) {
                    // Called once for the whole gap: from stored version 1 to version 3 it gets
                    // (1, 3) and must cover both steps.
                    spec.onUpgrade(db, stored, spec.version);
                }
            } else {
                // A newer file than this program knows: left as it is.
                return;
            }
            db.setUserVersion(spec.version);
        },
        "BEGIN IMMEDIATE");
}

} // namespace

DatabaseSpec deviceDatabaseSpec(const QString& deviceId, const char* fileName, int version)
{
    DatabaseSpec spec;
    spec.path = QDir(getDatabasePath(deviceId)).filePath(QString::fromLatin1(fileName));
    spec.version = version;
    spec.synchronous = DatabaseSpec::Synchronous::normal;
    return spec;
}

QString DatabaseRegistry::normalisedPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

SqliteDatabase& DatabaseRegistry::open(const DatabaseSpec& spec)
{
    const QString key = normalisedPath(spec.path);
    if (auto it = m_open.find(key); it != m_open.end()) {
        // The rest of `spec` is ignored here: no hook runs and no version is checked.
        return *it->second;
    }
    const QString folder = QFileInfo(key).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw DatabaseError("Cannot create the folder " + folder.toStdString());
    }
    // Held locally until every step has succeeded, so an exception closes the file and the map
    // never sees it.
    auto db = std::make_unique<SqliteDatabase>(key);
    configure(*db, spec);
    applyVersion(*db, spec);
    SqliteDatabase& handle = *db;
    m_open.emplace(key, std::move(db));
    return handle;
}

bool DatabaseRegistry::isOpen(const QString& path) const
{
    return m_open.count(normalisedPath(path)) > 0;
}

bool DatabaseRegistry::close(const QString& path)
{
    return m_open.erase(normalisedPath(path)) > 0;
}

int DatabaseRegistry::closeInside(const QString& folder)
{
    // The slash ends the folder name: "/data/dev1" must not match "/data/dev10/main.db".
    const QString prefix = normalisedPath(folder) + QLatin1Char('/');
    int closed = 0;
    for (auto it = m_open.begin(); it != m_open.end();) {
        if (it->first.startsWith(prefix)) {
            it = m_open.erase(it);
            ++closed;
        } else {
            ++it;
        }
    }
    return closed;
}

void DatabaseRegistry::closeAll()
{
    m_open.clear();
}
