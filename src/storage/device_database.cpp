/*
 * Lists and updates the saved devices in jobs on the database worker, which share one SQLite
 * handle opened from spec(). The listing reads rows by column position and checks the stored types
 * of the plain columns, because SQLite does not enforce declared types. A row with an empty or
 * unusable id is skipped, while a wrongly typed value in a listed row throws and fails the whole
 * call. The jobs capture their arguments by value, since they outlive the call that submits them.
 */
#include "storage/device_database.h"

#include "core/folders.h"
#include "core/log.h"
#include "core/path_component.h"

#include <QDateTime>
#include <QDir>

#include <limits>

namespace {

// create_time defaults to the insert time in milliseconds, in steps of a second: strftime gives
// 1700000000 and the row holds 1700000000000.
constexpr const char* kCreateDevices = "CREATE TABLE IF NOT EXISTS devices ("
                                       "device_id TEXT PRIMARY KEY, "
                                       "name TEXT NOT NULL, "
                                       "entity_uuid TEXT, "
                                       "pin_time INTEGER, "
                                       "ip_address TEXT, "
                                       "port INTEGER, "
                                       "last_seen_time INTEGER NOT NULL, "
                                       "create_time INTEGER DEFAULT (CAST(strftime('%s', 'now') AS INTEGER) * 1000), "
                                       "attributes TEXT, "
                                       "attributes_update_time INTEGER)";

// The model member only when the cached attributes are JSON holding a text there;
// unreadable attributes give no model instead of failing the whole list.
constexpr const char* kListSavedDevices
    = "SELECT name, device_id, ip_address, entity_uuid, pin_time, port, "
      "CASE WHEN NOT json_valid(attributes) THEN NULL "
      "WHEN json_type(attributes, '$.model') = 'text' THEN json_extract(attributes, '$.model') END AS model, "
      "create_time "
      "FROM devices "
      "ORDER BY pin_time IS NULL, pin_time DESC, last_seen_time DESC, create_time DESC";

[[noreturn]] void columnTypeError(const char* column)
{
    throw DatabaseError(std::string("devices.") + column + " holds a value of the wrong type");
}

std::optional<QString> textColumn(const SqliteStatement& st, int column, const char* name)
{
    if (st.isNull(column)) {
        return std::nullopt;
    }
    if (st.value(column).typeId() != QMetaType::QString) {
        columnTypeError(name);
    }
    return st.text(column);
}

// SQLite turns the text '8080' into an integer in an INTEGER column but keeps 'abc' as text, so
// the stored type has to be tested; 'abc' throws, NULL gives nullopt.
std::optional<std::int64_t> integerColumn(const SqliteStatement& st, int column, const char* name)
{
    if (st.isNull(column)) {
        return std::nullopt;
    }
    if (!st.isInteger(column)) {
        columnTypeError(name);
    }
    return st.int64(column);
}

} // namespace

DatabaseSpec DeviceDatabase::spec()
{
    DatabaseSpec spec;
    spec.path = QDir(getGlobalDatabasesPath()).filePath(QString::fromLatin1(kFileName));
    spec.version = kVersion;
    spec.synchronous = DatabaseSpec::Synchronous::full;
    spec.onCreate = [](SqliteDatabase& db) { db.exec(kCreateDevices); };
    // IF NOT EXISTS leaves a present table as it is, so a column added to kCreateDevices needs its
    // own ALTER TABLE here to reach existing files.
    spec.onUpgrade = [](SqliteDatabase& db, int oldVersion, int newVersion) {
        debugLog(QStringLiteral("Upgrading database from version %1 to %2").arg(oldVersion).arg(newVersion));
        db.exec(kCreateDevices);
    };
    return spec;
}

SqliteDatabase& DeviceDatabase::database(DatabaseRegistry& registry)
{
    return registry.open(spec());
}

QCoro::Task<QList<DiscoveredDevice>> DeviceDatabase::listSavedDevices() const
{
    return run([](SqliteDatabase& db) {
        QList<DiscoveredDevice> devices;
        SqliteStatement st = db.prepare(kListSavedDevices);
        while (st.step()) {
            // The id is settled before the other columns are read, so a skipped row cannot fail
            // the list through a wrong type elsewhere.
            const std::optional<QString> id = textColumn(st, 1, "device_id");
            if (!id || id->isEmpty()) {
                continue;
            }
            if (!isSafePathComponent(*id)) {
                errorLog(QStringLiteral("Saved device skipped, its id cannot name a folder: ") + *id);
                continue;
            }
            DiscoveredDevice d;
            d.id = *id;
            d.name = textColumn(st, 0, "name");
            d.ipAddress = textColumn(st, 2, "ip_address");
            d.entityUuid = textColumn(st, 3, "entity_uuid");
            d.pinTime = integerColumn(st, 4, "pin_time");
            if (const auto port = integerColumn(st, 5, "port")) {
                // Checked before the narrowing cast: 3000000000 is a valid 64-bit value but does
                // not fit a 32-bit int.
                if (*port < std::numeric_limits<int>::min() || *port > std::numeric_limits<int>::max()) {
                    columnTypeError("port");
                }
                d.port = static_cast<int>(*port);
            }
            d.model = st.optText(6);
            const auto created = integerColumn(st, 7, "create_time");
            // Without a create_time the listing's own time is used, so the value differs from one
            // call to the next.
            d.discoveredAt = created ? QDateTime::fromMSecsSinceEpoch(*created) : QDateTime::currentDateTime();
            devices.append(d);
        }
        return devices;
    });
}

QCoro::Task<> DeviceDatabase::updateDevicePin(QString deviceId, bool pinned) const
{
    // The time is taken when the call is made, not when the job runs. An unpinned device has no
    // pin time, and the listing's `pin_time IS NULL` sorts it after the pinned ones.
    const std::optional<std::int64_t> pinTime
        = pinned ? std::optional<std::int64_t>(QDateTime::currentMSecsSinceEpoch()) : std::nullopt;
    return run([deviceId, pinTime](SqliteDatabase& db) {
        SqliteStatement st = db.prepare("UPDATE devices SET pin_time = ? WHERE device_id = ?");
        st.bind(1, pinTime);
        st.bind(2, deviceId);
        st.run();
    });
}

QCoro::Task<> DeviceDatabase::updateDeviceName(QString deviceId, QString name) const
{
    return run([deviceId, name](SqliteDatabase& db) {
        // An id without a row matches nothing, which SQL does not treat as an error.
        SqliteStatement st = db.prepare("UPDATE devices SET name = ? WHERE device_id = ?");
        st.bind(1, name);
        st.bind(2, deviceId);
        st.run();
    });
}
