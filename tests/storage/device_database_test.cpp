/*
 * Checks how the device records in main.db are created, upgraded, saved, listed and deleted, by
 * calling the storage classes on the shared database worker and then reading the raw row back.
 * Writes go through WyDeviceRepository or DeviceDatabase, while direct SQL plants states that
 * those calls would not produce, such as broken attributes or old time stamps. The fixture swaps
 * the process-wide outside addresses for a fixed gateway, so the defaults given to a new device
 * are predictable. Steps inside a test build on the row left by the step before, so their order
 * matters.
 */
#include "storage/device_database.h"
#include "storage/wy_device_repository.h"

#include "core/folders.h"
#include "core/outside_addresses.h"
#include "core/path_component.h"
#include "storage_test_fixture.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDir>
#include <QThread>

using testsupport::runTask;

namespace {

// Built from the same global databases folder at each call, so a test can remove or prepare the
// file that the worker opens next.
QString mainDbPath()
{
    return QDir(getGlobalDatabasesPath()).filePath(QStringLiteral("main.db"));
}

// Runs SQL with its values bound on the shared handle of main.db.
void execMain(const char* sql, QVariantList values = {})
{
    // The lambda keeps the pointer, not a copy of the SQL text, so the text must live until the
    // task has run; the callers pass string literals.
    runTask(DeviceDatabase(DatabaseWorker::instance()).run([sql, values](SqliteDatabase& db) {
        SqliteStatement st = db.prepare(sql);
        // SQLite numbers its parameters from 1 while the list starts at 0, hence i + 1 in each
        // bind.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values.at(i);
            if (v.isNull()) {
                st.bindNull(i + 1);
            } else if (v.typeId() == QMetaType::QString) {
                st.bind(i + 1, v.toString());
            } else {
                // Whatever is neither null nor a string is bound as a 64-bit integer, so a
                // fractional value would lose its fraction here.
                st.bind(i + 1, static_cast<std::int64_t>(v.toLongLong()));
            }
        }
        st.run();
    }));
}

// Reads the row as stored, past the repository's own parsing. An unknown id gives an empty map,
// whose value() is a null QVariant, so a null column and a missing row look alike to an isNull()
// check.
QVariantMap rowOf(const QString& id)
{
    return runTask(DeviceDatabase(DatabaseWorker::instance()).run([id](SqliteDatabase& db) {
        SqliteStatement st = db.prepare("SELECT * FROM devices WHERE device_id = ?");
        st.bind(1, id);
        return st.step() ? st.rowMap() : QVariantMap();
    }));
}

// A NULL column, or no row, becomes a JSON null; other text is parsed, so this helper is for rows
// whose attributes are readable JSON.
Json attributesOf(const QString& id)
{
    const QVariant v = rowOf(id).value(QStringLiteral("attributes"));
    return v.isNull() ? Json() : parseJson(v.toString());
}

// Signal quality and pwm are fixed, which lets a test tell whether a later write kept them or
// dropped them.
WyDeviceAttribute attributeSet(const char* model, const char* id)
{
    WyDeviceAttribute a;
    a.model = QString::fromUtf8(model);
    a.wyID = QString::fromUtf8(id);
    a.signalQuality = QStringLiteral("67");
    a.pwm = 3100;
    return a;
}

QStringList ids(const QList<DiscoveredDevice>& devices)
{
    QStringList out;
    for (const DiscoveredDevice& d : devices) {
        out << d.id;
    }
    return out;
}

class DeviceDatabaseTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // Kept before the replacement is installed, because setCurrent changes state that outlives
        // this one test.
        saved = OutsideAddresses::current();
        OutsideAddresses gateway;
        gateway.deviceGatewayHost = QStringLiteral("127.0.0.1");
        gateway.deviceGatewayPort = 18080;
        OutsideAddresses::setCurrent(gateway);
    }
    void TearDown() override
    {
        OutsideAddresses::setCurrent(saved);
        StorageTest::TearDown();
    }

    // The options are given in the order address, model, port. An unset member means the caller
    // has no value, which is not the same as an empty string.
    void save(const char* id, std::optional<QString> entity, const char* name, bool updateLastSeen, bool updateName,
        SaveDeviceOptions options = {})
    {
        runTask(WyDeviceRepository(DatabaseWorker::instance())
                    .saveDevice(QString::fromUtf8(id), std::move(entity), QString::fromUtf8(name), updateLastSeen,
                        updateName, std::move(options)));
    }

    OutsideAddresses saved;
};

} // namespace

TEST_F(DeviceDatabaseTest, MainDbIsCreatedAtVersion4AndOlderFilesKeepTheirTable)
{
    // Looking up an id that does not exist is enough to open main.db and create its table.
    runTask(WyDeviceRepository(DatabaseWorker::instance()).getSavedDeviceById(QStringLiteral("none")));
    const auto created = runTask(DeviceDatabase(DatabaseWorker::instance()).run([](SqliteDatabase& db) {
        SqliteStatement cols = db.prepare("SELECT group_concat(name, ',') FROM pragma_table_info('devices')");
        cols.step();
        return std::make_pair(db.userVersion(), cols.text(0));
    }));
    EXPECT_EQ(created.first, 4);
    EXPECT_EQ(created.second,
        QStringLiteral("device_id,name,entity_uuid,pin_time,ip_address,port,last_seen_time,"
                       "create_time,attributes,attributes_update_time"));

    // create_time defaults to whole seconds in milliseconds.
    execMain("INSERT INTO devices (device_id, name, last_seen_time) VALUES ('raw', 'Raw', 1)");
    const qint64 createTime = rowOf(QStringLiteral("raw")).value(QStringLiteral("create_time")).toLongLong();
    EXPECT_EQ(createTime % 1000, 0);
    // Cutting to whole seconds can put the stored time up to 999 ms behind the clock; the rest of
    // the 5000 ms is room for a slow run.
    EXPECT_NEAR(static_cast<double>(createTime), static_cast<double>(QDateTime::currentMSecsSinceEpoch()), 5000.0);
    // The worker must let go of its handle before the loop removes the file, otherwise later calls
    // would go on using the removed database. The next call opens the path afresh.
    runTask(DatabaseWorker::instance().closeAllDatabases());

    for (int old = 1; old <= 3; ++old) {
        SCOPED_TRACE(old);
        clearLogs();
        QFile::remove(mainDbPath());
        {
            // The inner block ends this private connection before the worker opens the same file.
            SqliteDatabase db(mainDbPath());
            // The table has a column that version 4 lacks and misses most of the ones it has, so a
            // rebuilt or extended table would show in the column list.
            db.exec("CREATE TABLE devices (device_id TEXT PRIMARY KEY, name TEXT NOT NULL, legacy INTEGER)");
            db.exec("INSERT INTO devices VALUES ('old', 'Old', 5)");
            db.setUserVersion(old);
        }
        // The first access through the worker upgrades the file. The version moves to 4, yet the
        // three old columns and the row with legacy 5 stay as they were.
        const auto upgraded = runTask(DeviceDatabase(DatabaseWorker::instance()).run([](SqliteDatabase& db) {
            SqliteStatement cols = db.prepare("SELECT group_concat(name, ',') FROM pragma_table_info('devices')");
            cols.step();
            return std::make_pair(db.userVersion(), cols.text(0));
        }));
        EXPECT_EQ(upgraded.first, 4);
        EXPECT_EQ(upgraded.second, QStringLiteral("device_id,name,legacy"));
        EXPECT_EQ(rowOf(QStringLiteral("old")).value(QStringLiteral("legacy")).toInt(), 5);
        EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("Upgrading database from version %1 to 4").arg(old)));
        // Releases the file so that the next round can replace it with one of the following
        // version.
        runTask(DatabaseWorker::instance().closeAllDatabases());
    }
}

TEST_F(DeviceDatabaseTest, MainDbCommitsWithFullSynchronousInTheWriteAheadLog)
{
    // The synchronous setting belongs to a connection and is not stored in the file, so it has to
    // be read on the worker's own handle; a second connection could report something else.
    const auto modes = runTask(DeviceDatabase(DatabaseWorker::instance()).run([](SqliteDatabase& db) {
        SqliteStatement journal = db.prepare("PRAGMA journal_mode");
        journal.step();
        SqliteStatement sync = db.prepare("PRAGMA synchronous");
        sync.step();
        return std::make_pair(journal.text(0), sync.int64(0));
    }));
    EXPECT_EQ(modes.first, QStringLiteral("wal"));
    EXPECT_EQ(modes.second, 2); // FULL
}

// Walks one device through a first save and seven further saves, checking which columns each
// option may change.
TEST_F(DeviceDatabaseTest, UpsertSequence)
{
    const QString id = QStringLiteral("D1");

    // A new device without address or port gets the gateway's; first save stamps both times.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    save("D1", std::nullopt, "First", true, false);
    QVariantMap row = rowOf(id);
    EXPECT_EQ(row.value(QStringLiteral("name")).toString(), QStringLiteral("First"));
    EXPECT_EQ(row.value(QStringLiteral("ip_address")).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(row.value(QStringLiteral("port")).toLongLong(), 18080);
    EXPECT_TRUE(row.value(QStringLiteral("entity_uuid")).isNull());
    EXPECT_TRUE(row.value(QStringLiteral("attributes")).isNull());
    EXPECT_GE(row.value(QStringLiteral("last_seen_time")).toLongLong(), before);
    // Equality, not closeness, is expected: a first save must write one and the same time to both
    // columns.
    EXPECT_EQ(row.value(QStringLiteral("create_time")), row.value(QStringLiteral("last_seen_time")));

    // Markers that later saves must leave alone unless told otherwise.
    execMain("UPDATE devices SET last_seen_time = 11, create_time = 22 WHERE device_id = ?", {id});
    runTask(DeviceDatabase(DatabaseWorker::instance()).updateDevicePin(id, true));
    const QVariant pinTime = rowOf(id).value(QStringLiteral("pin_time"));
    // Stops here if pinning wrote nothing, since the later comparisons would then match null with
    // null and prove nothing.
    ASSERT_FALSE(pinTime.isNull());

    // The fields up to options are the input of a save. Those after it are the expected row, with
    // a trailing underscore where the name would clash; a null entity_ expects a NULL column.
    struct Step {
        const char* what;
        std::optional<QString> entity;
        const char* name;
        bool updateLastSeen;
        bool updateName;
        SaveDeviceOptions options;
        // expectations after the step
        const char* name_;
        const char* ip;
        qint64 port;
        const char* entity_;
        bool lastSeenKept;
    };
    // Expectations add up from step to step. Port 18080 comes from the first save, the third step
    // makes it 9000, and the later steps, which give no port, must still find 9000. The entity id
    // e-1 is likewise carried forward from the step that sets it.
    const Step steps[] = {
        {"address without port", std::nullopt, "Other", false, false, {QStringLiteral("127.0.0.2"), {}, {}}, "First",
            "127.0.0.2", 18080, nullptr, true},
        {"empty address keeps the stored one", std::nullopt, "Other", false, false, {QString(), {}, {}}, "First",
            "127.0.0.2", 18080, nullptr, true},
        {"port alone", std::nullopt, "Other", false, false, {{}, {}, 9000}, "First", "127.0.0.2", 9000, nullptr, true},
        {"name replaced only with updateName", std::nullopt, "Renamed", false, true, {}, "Renamed", "127.0.0.2", 9000,
            nullptr, true},
        {"entity id set when given", QStringLiteral("e-1"), "x", false, false, {}, "Renamed", "127.0.0.2", 9000, "e-1",
            true},
        {"entity id kept when none", std::nullopt, "x", false, false, {}, "Renamed", "127.0.0.2", 9000, "e-1", true},
        {"last seen stamped only with updateLastSeen", std::nullopt, "x", true, false, {}, "Renamed", "127.0.0.2", 9000,
            "e-1", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Puts the marker back before each save, so the check on last_seen_time concerns this step
        // alone.
        execMain("UPDATE devices SET last_seen_time = 11 WHERE device_id = ?", {id});
        save("D1", s.entity, s.name, s.updateLastSeen, s.updateName, s.options);
        row = rowOf(id);
        EXPECT_EQ(row.value(QStringLiteral("name")).toString(), QString::fromUtf8(s.name_));
        EXPECT_EQ(row.value(QStringLiteral("ip_address")).toString(), QString::fromUtf8(s.ip));
        EXPECT_EQ(row.value(QStringLiteral("port")).toLongLong(), s.port);
        if (s.entity_) {
            EXPECT_EQ(row.value(QStringLiteral("entity_uuid")).toString(), QString::fromUtf8(s.entity_));
        } else {
            EXPECT_TRUE(row.value(QStringLiteral("entity_uuid")).isNull());
        }
        if (s.lastSeenKept) {
            EXPECT_EQ(row.value(QStringLiteral("last_seen_time")).toLongLong(), 11);
        } else {
            // The start time of the test is enough as a lower bound, because the marker 11 lies
            // far below it.
            EXPECT_GE(row.value(QStringLiteral("last_seen_time")).toLongLong(), before);
        }
        // No combination of options may touch the creation time or the pin of an existing device.
        EXPECT_EQ(row.value(QStringLiteral("create_time")).toLongLong(), 22);
        EXPECT_EQ(row.value(QStringLiteral("pin_time")), pinTime);
    }

    // A new device given an empty address keeps it empty.
    save("D2", std::nullopt, "Second", true, false, {QString(), {}, {}});
    // A null and an empty QString compare equal, so this accepts the empty text.
    EXPECT_EQ(rowOf(QStringLiteral("D2")).value(QStringLiteral("ip_address")), QVariant(QString()));
}

TEST_F(DeviceDatabaseTest, ModelIsMergedIntoTheCachedAttributesAndCachingReplacesThem)
{
    const QString id = QStringLiteral("M1");
    // With no attributes stored yet, the model alone makes up the new object.
    save("M1", std::nullopt, "Cam", true, false, {{}, QStringLiteral("M4R8Q"), {}});
    EXPECT_EQ(attributesOf(id), Json::parse(R"({"model":"M4R8Q"})"));

    runTask(WyDeviceRepository(DatabaseWorker::instance()).cacheDeviceAttribute(id, attributeSet("J4R", "M1")));
    const Json cached = attributesOf(id);
    EXPECT_EQ(cached["model"], "J4R");
    EXPECT_EQ(cached["pwm"], 3100);
    // Caching also stamps the time of the attributes.
    EXPECT_FALSE(rowOf(id).value(QStringLiteral("attributes_update_time")).isNull());

    // A model merges into the cached set; the other members survive.
    save("M1", std::nullopt, "Cam", false, false, {{}, QStringLiteral("Z5"), {}});
    // Starts from the object read back and changes one member, so the comparison also catches a
    // lost or altered pwm or signal quality.
    Json expected = cached;
    expected["model"] = "Z5";
    EXPECT_EQ(attributesOf(id), expected);
    // An empty model changes nothing.
    save("M1", std::nullopt, "Cam", false, false, {{}, QString(), {}});
    EXPECT_EQ(attributesOf(id), expected);

    const auto read = runTask(WyDeviceRepository(DatabaseWorker::instance()).getCachedDeviceAttribute(id));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->model, QStringLiteral("Z5"));
    EXPECT_EQ(read->signalQuality, QStringLiteral("67"));

    // Caching replaces the whole set, dropping a model written by a save.
    WyDeviceAttribute withoutModel = attributeSet("", "M1");
    runTask(WyDeviceRepository(DatabaseWorker::instance()).cacheDeviceAttribute(id, withoutModel));
    // Comparing with toJson() holds however an empty model is written out, and it fails if Z5 is
    // left over from the earlier save.
    EXPECT_EQ(attributesOf(id), withoutModel.toJson());
}

// Caching updates a known row and does not create one, so a device has to be saved first. The skip
// is logged at debug level and the call does not throw.
TEST_F(DeviceDatabaseTest, CachingForAnUnknownDeviceStoresNothing)
{
    runTask(WyDeviceRepository(DatabaseWorker::instance())
                .cacheDeviceAttribute(QStringLiteral("ghost"), attributeSet("J3", "ghost")));
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("Skip caching device attribute, device not found: ghost")));
    EXPECT_TRUE(rowOf(QStringLiteral("ghost")).isEmpty());
    EXPECT_FALSE(
        runTask(WyDeviceRepository(DatabaseWorker::instance()).getCachedDeviceAttribute(QStringLiteral("ghost")))
            .has_value());
}

TEST_F(DeviceDatabaseTest, UnreadableCachedAttributesReadAsNoneAndAModelStillSaves)
{
    save("U1", std::nullopt, "Broken", true, false);
    save("U2", std::nullopt, "Wrong type", true, false);
    // U1 holds text that does not parse. U2 holds valid JSON whose pwm is a text where a number
    // belongs, so it fails later, when the attributes are built.
    execMain("UPDATE devices SET attributes = '{not json' WHERE device_id = 'U1'");
    execMain("UPDATE devices SET attributes = '{\"pwm\":\"high\"}' WHERE device_id = 'U2'");

    for (const char* id : {"U1", "U2"}) {
        SCOPED_TRACE(id);
        // Clears what the previous id logged, so the error found below comes from reading this
        // one.
        clearLogs();
        EXPECT_FALSE(
            runTask(WyDeviceRepository(DatabaseWorker::instance()).getCachedDeviceAttribute(QString::fromUtf8(id)))
                .has_value());
        EXPECT_FALSE(logLines(LogLevel::error).isEmpty());
        const auto device
            = runTask(WyDeviceRepository(DatabaseWorker::instance()).getSavedDeviceById(QString::fromUtf8(id)));
        // Bad attributes must not hide the device itself: it is still returned, just without them.
        ASSERT_TRUE(device.has_value());
        EXPECT_FALSE(device->attributes.has_value());
    }

    // Merging a model into text that is not a JSON object replaces it instead of
    // failing the save (and with it every later save of the device).
    save("U1", std::nullopt, "Broken", false, false, {{}, QStringLiteral("J3"), {}});
    EXPECT_EQ(attributesOf(QStringLiteral("U1")), Json::parse(R"({"model":"J3"})"));
    // An array parses as JSON but has no members to merge a model into, so it is replaced like the
    // broken text above.
    execMain("UPDATE devices SET attributes = '[1,2]' WHERE device_id = 'U1'");
    save("U1", std::nullopt, "Broken", false, false, {{}, QStringLiteral("J4R"), {}});
    EXPECT_EQ(attributesOf(QStringLiteral("U1")), Json::parse(R"({"model":"J4R"})"));
}

// Saves a device with every option set, reads it back through the repository's own type, then
// deletes it.
TEST_F(DeviceDatabaseTest, SavedDeviceReadsBackAndDeletes)
{
    save("R1", QStringLiteral("ent"), "Read", true, false, {QStringLiteral("127.0.0.3"), QStringLiteral("J3"), 81});
    const auto device
        = runTask(WyDeviceRepository(DatabaseWorker::instance()).getSavedDeviceById(QStringLiteral("R1")));
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ(device->name, QStringLiteral("Read"));
    EXPECT_EQ(device->entityUuid, QStringLiteral("ent"));
    EXPECT_EQ(device->ipAddress, QStringLiteral("127.0.0.3"));
    EXPECT_EQ(device->port, 81);
    // The model given to the save is enough for the attributes to be present, although nothing was
    // cached.
    ASSERT_TRUE(device->attributes.has_value());
    EXPECT_EQ(device->attributes->model, QStringLiteral("J3"));
    EXPECT_FALSE(device->pinTime.has_value());

    runTask(WyDeviceRepository(DatabaseWorker::instance()).deleteDevice(QStringLiteral("R1")));
    EXPECT_FALSE(
        runTask(WyDeviceRepository(DatabaseWorker::instance()).getSavedDeviceById(QStringLiteral("R1"))).has_value());
    // The logged count of 1 shows that the delete matched the row.
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("deleteDevice R1: 1 row(s) removed")));
}

TEST_F(DeviceDatabaseTest, AnIdThatCannotNameAFolderIsNotSaved)
{
    // Covers path separators, an empty id, the right-to-left override character U+202E and an
    // asterisk, which Windows does not allow in file names.
    for (const QString& id : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral(""),
             QStringLiteral("evil\u202Etxt"), QStringLiteral("a*b")}) {
        EXPECT_THROW(
            runTask(
                WyDeviceRepository(DatabaseWorker::instance()).saveDevice(id, QStringLiteral("ent"), id, true, true)),
            UnsafePathComponentError)
            << id.toStdString();
        // Looking up such an id gives no device and does not throw, and it confirms that the
        // refused save left no row.
        EXPECT_FALSE(runTask(WyDeviceRepository(DatabaseWorker::instance()).getSavedDeviceById(id)).has_value())
            << id.toStdString();
    }
}

TEST_F(DeviceDatabaseTest, ListOrderPinnedFirstThenLastSeenThenCreated)
{
    // id, pin_time, last_seen_time, create_time, attributes
    const struct {
        const char* id;
        QVariant pin;
        qint64 lastSeen;
        qint64 created;
        QVariant attributes;
    } rows[] = {
        {"seen-old", {}, 100, 5, {}},
        {"pinned-early", qint64(1000), 1, 1, QStringLiteral(R"({"model":"J3"})")},
        {"seen-new", {}, 300, 5, QStringLiteral("{broken")},
        {"tie-older", {}, 200, 10, {}},
        {"pinned-late", qint64(2000), 1, 1, QStringLiteral(R"({"model":5})")},
        {"tie-newer", {}, 200, 20, {}},
        {"", {}, 999, 1, {}},
        {"../escape", {}, 999, 1, {}},
    };
    for (const auto& r : rows) {
        execMain("INSERT INTO devices (device_id, name, pin_time, last_seen_time, create_time, attributes, port) "
                 "VALUES (?, 'n', ?, ?, ?, ?, 9999)",
            {QString::fromUtf8(r.id), r.pin, r.lastSeen, r.created, r.attributes});
    }
    const QList<DiscoveredDevice> list = runTask(DeviceDatabase(DatabaseWorker::instance()).listSavedDevices());
    // Pins 2000 and 1000 come first, then last seen 300, 200, 200 and 100. The tie at 200 is
    // settled by creation time, 20 before 10.
    EXPECT_EQ(ids(list),
        (QStringList {QStringLiteral("pinned-late"), QStringLiteral("pinned-early"), QStringLiteral("seen-new"),
            QStringLiteral("tie-newer"), QStringLiteral("tie-older"), QStringLiteral("seen-old")}));
    EXPECT_TRUE(
        logged(LogLevel::error, QStringLiteral("Saved device skipped, its id cannot name a folder: ../escape")));

    // The checks below index the list, so a wrong size has to end the test here.
    ASSERT_EQ(list.size(), 6);
    EXPECT_EQ(list[0].pinTime, 2000);
    EXPECT_FALSE(list[0].model.has_value()); // a model that is not text
    EXPECT_EQ(list[1].model, QStringLiteral("J3"));
    EXPECT_FALSE(list[2].model.has_value()); // unreadable attributes
    EXPECT_FALSE(list[2].pinTime.has_value());
    EXPECT_EQ(list[2].port, 9999);
    // The discovery time is filled from create_time, which is 5 for this row, and not from
    // last_seen_time, which is 300.
    EXPECT_EQ(list[2].discoveredAt, QDateTime::fromMSecsSinceEpoch(5));
    EXPECT_EQ(list[2].name, QStringLiteral("n"));

    // Pinning, unpinning and renaming reorder and rename the list.
    runTask(DeviceDatabase(DatabaseWorker::instance()).updateDevicePin(QStringLiteral("seen-old"), true));
    runTask(DeviceDatabase(DatabaseWorker::instance()).updateDevicePin(QStringLiteral("pinned-late"), false));
    runTask(
        DeviceDatabase(DatabaseWorker::instance()).updateDeviceName(QStringLiteral("seen-old"), QStringLiteral("Top")));
    const QList<DiscoveredDevice> after = runTask(DeviceDatabase(DatabaseWorker::instance()).listSavedDevices());
    // The new pin is the current time, far above 1000, so seen-old leads. Without its pin,
    // pinned-late falls back to last seen 1 and drops behind the other rows, which lets seen-new
    // move up to third.
    EXPECT_EQ(ids(after).mid(0, 3),
        (QStringList {QStringLiteral("seen-old"), QStringLiteral("pinned-early"), QStringLiteral("seen-new")}));
    EXPECT_EQ(after[0].name, QStringLiteral("Top"));
}

// SQLite stores a text in a numeric column if it cannot convert it, so 'eighty' reaches the
// reader. Unlike unreadable attributes, which cost a row its model, this makes the whole call
// throw.
TEST_F(DeviceDatabaseTest, AColumnOfTheWrongTypeFailsTheList)
{
    execMain("INSERT INTO devices (device_id, name, port, last_seen_time) VALUES ('p', 'n', 'eighty', 1)");
    EXPECT_THROW(runTask(DeviceDatabase(DatabaseWorker::instance()).listSavedDevices()), DatabaseError);
}
