/*
 * Checks the on-disk cache of a device's targets from two sides: through the store's tasks and
 * through raw SQL on the same target.db. Tests write through the store, then load the list back
 * with cache() or look at the columns with rawRow() and columns(). Raw access goes through
 * onTargetDb(), which opens the database on the worker with the store's own spec, so a missing or
 * old file is brought to the current layout there too. The upgrade test builds its old files
 * directly and has to close the worker's databases first. The resolution held by ScaleConverter is
 * shared by the tests and set again before each one.
 */
#include "storage/target_cache_store.h"

#include "core/folders.h"
#include "model/scale_converter.h"
#include "storage_test_fixture.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDir>

#include <algorithm>

using testsupport::runTask;

namespace {

const QString kDevice = QStringLiteral("DEV-T");

// The order counts: it is compared with the order in the table, and the upgrade test takes the
// first 18, 20, 22 or 24 names as the columns of versions 1 to 4. Version 5 adds the last one,
// ir_auto_policy.
const QStringList kAllColumns {QStringLiteral("target_id"), QStringLiteral("camera_id"), QStringLiteral("name"),
    QStringLiteral("roi"), QStringLiteral("target_model"), QStringLiteral("actual_measure_distance"),
    QStringLiteral("pwm"), QStringLiteral("ref_point"), QStringLiteral("base_point"),
    QStringLiteral("skip_measurement"), QStringLiteral("camera_exposure"), QStringLiteral("brightness_thr"),
    QStringLiteral("init_ts"), QStringLiteral("created_time"), QStringLiteral("last_update_ts"),
    QStringLiteral("self_adaption"), QStringLiteral("normal_angle"), QStringLiteral("height_diff"),
    QStringLiteral("cruising_path"), QStringLiteral("cruising_point"), QStringLiteral("tra_roi"),
    QStringLiteral("transition_relation"), QStringLiteral("role"), QStringLiteral("link_id"),
    QStringLiteral("ir_auto_policy")};

Target target(const char* id, const char* name = "T")
{
    Target t;
    t.targetId = QString::fromUtf8(id);
    t.name = QString::fromUtf8(name);
    t.roi = ROI {100, 503, 120, 250, 1, 1};
    t.actualMeasureDistance = 12.5;
    t.targetModel = QStringLiteral("CB-K1");
    return t;
}

// A cache that could not be read and one without rows both give an empty list here, so tests that
// need the difference check has_value() themselves.
QStringList idsOf(const std::optional<QList<Target>>& targets)
{
    QStringList out;
    if (targets) {
        for (const Target& t : *targets) {
            out << t.targetId;
        }
    }
    return out;
}

class TargetCacheStoreTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // The resolution is static and one test changes it to 2560 x 1440; setting it here keeps
        // the tests independent of their order.
        ScaleConverter::setDeviceResolution(QSizeF(3840, 2160));
    }

    // No value means the cache could not be read; an empty list means it was read and holds no
    // targets.
    std::optional<QList<Target>> cache() { return runTask(store.getTargetsCache(kDevice)); }

    QString targetDbPath() const { return QDir(getDatabasePath(kDevice)).filePath(QStringLiteral("target.db")); }

    // Runs `job` on the device's target database.
    template <typename F> auto onTargetDb(F job)
    {
        // The job is copied into the lambda because it runs on the worker. What it returns must
        // own its data: the database and its statements stay behind there.
        return onWorker(
            [job](DatabaseRegistry& registry) mutable { return job(registry.open(TargetCacheStore::spec(kDevice))); });
    }

    // An id without a row gives an empty map, and value() on that yields an invalid QVariant,
    // which also counts as null.
    QVariantMap rawRow(const QString& id)
    {
        return onTargetDb([id](SqliteDatabase& db) {
            SqliteStatement st = db.prepare("SELECT * FROM target WHERE target_id = ?");
            st.bind(1, id);
            return st.step() ? st.rowMap() : QVariantMap();
        });
    }

    QStringList columns()
    {
        return onTargetDb([](SqliteDatabase& db) {
            QStringList names;
            SqliteStatement st = db.prepare("SELECT name FROM pragma_table_info('target')");
            while (st.step()) {
                names << st.text(0);
            }
            return names;
        });
    }

    TargetCacheStore store {DatabaseWorker::instance()};
};

} // namespace

TEST_F(TargetCacheStoreTest, ANewFileGetsVersion5WithEveryColumn)
{
    // This first read is also what creates the file, and a new file counts as a readable cache
    // without targets.
    const auto empty = cache();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(columns(), kAllColumns);
    const auto settings = onTargetDb([](SqliteDatabase& db) {
        // SQLite keeps this setting per connection, not in the file, so it has to be asked on the
        // connection the registry holds.
        SqliteStatement sync = db.prepare("PRAGMA synchronous");
        sync.step();
        return std::make_pair(db.userVersion(), sync.int64(0));
    });
    EXPECT_EQ(settings.first, 5);
    EXPECT_EQ(settings.second, 1); // NORMAL
}

TEST_F(TargetCacheStoreTest, UpgradesFromEveryOlderVersionKeepingTheRows)
{
    // The columns each old version had: the first 18, then two more per version.
    const int columnsAt[] = {0, 18, 20, 22, 24};
    // Entry 0 of the table is a filler, so that the version number is the index: version 3 finds
    // 22 columns.
    for (int old = 1; old <= 4; ++old) {
        SCOPED_TRACE(old);
        // The registry would otherwise keep the file of the previous round open and never see the
        // old one built below.
        runTask(DatabaseWorker::instance().closeAllDatabases());
        // SQLite creates a missing file but not a missing folder, and this file is opened without
        // the registry.
        QDir().mkpath(getDatabasePath(kDevice));
        QFile::remove(targetDbPath());
        {
            SqliteDatabase db(targetDbPath());
            QStringList defs;
            // The create statement of a version-5 file, cut to the old column count.
            const QStringList types {QStringLiteral("varchar not null primary key"), QStringLiteral("INTEGER not null"),
                QStringLiteral("varchar not null"), QStringLiteral("varchar not null"),
                QStringLiteral("varchar not null"), QStringLiteral("float not null"),
                QStringLiteral("integer default 0 not null"), QStringLiteral("json_text"),
                QStringLiteral("boolean default FALSE not null"), QStringLiteral("boolean default FALSE not null"),
                QStringLiteral("varchar default 'Middle' not null"), QStringLiteral("integer default 225 not null"),
                QStringLiteral("bigint default 0 not null"), QStringLiteral("bigint not null"),
                QStringLiteral("bigint not null"), QStringLiteral("boolean default false"), QStringLiteral("float"),
                QStringLiteral("float")};
            for (int i = 0; i < 18; ++i) {
                defs << kAllColumns[i] + QLatin1Char(' ') + types[i];
            }
            // Version 2 adds cruising_path and cruising_point here. These columns may be null and
            // have no default, so the row inserted below leaves them null.
            for (int i = 18; i < columnsAt[old]; ++i) {
                defs << kAllColumns[i] + QStringLiteral(" varchar");
            }
            db.exec(("CREATE TABLE target (" + defs.join(QStringLiteral(", ")) + ")").toUtf8().constData());
            // Apart from height_diff, only the columns that are not null and lack a default are
            // named. The ROI has no factors, as a row of an old file may.
            db.exec("INSERT INTO target (target_id, camera_id, name, roi, target_model, actual_measure_distance, "
                    "created_time, last_update_ts, height_diff) VALUES "
                    "('old', 1, 'Old', '{\"x\":1,\"y\":2,\"width\":3,\"height\":4}', 'CB', 7.5, 0, 0, 0.25)");
            // A new SQLite file carries version 0, so the old number has to be set by hand for the
            // upgrade to start from it. The connection closes at the end of this block, before the
            // registry opens the file.
            db.setUserVersion(old);
        }
        // This is the first access through the store's spec, so the upgrade runs here, ahead of
        // the read by cache().
        EXPECT_EQ(columns(), kAllColumns);
        EXPECT_EQ(onTargetDb([](SqliteDatabase& db) { return db.userVersion(); }), 5);
        const auto targets = cache();
        ASSERT_TRUE(targets.has_value());
        ASSERT_EQ(targets->size(), 1);
        const Target& t = targets->first();
        EXPECT_EQ(t.name, QStringLiteral("Old"));
        EXPECT_EQ(t.cameraId, 1);
        // The stored JSON names no factors; both are read as 1.
        EXPECT_EQ(t.roi, (ROI {1, 2, 3, 4, 1, 1}));
        EXPECT_EQ(t.heightDiff, 0.25);
        // The role is null in the row whether the column came with version 4 or was added by the
        // upgrade, and it reads as "MP".
        EXPECT_EQ(t.role, QStringLiteral("MP"));
        EXPECT_FALSE(t.cruisingPath.has_value());
        EXPECT_FALSE(t.irAutoPolicy.has_value());
    }
}

TEST_F(TargetCacheStoreTest, RowsAreWrittenAndReadAsTheCacheDefinesThem)
{
    Target full = target("1", "Full");
    full.cameraId = 1;
    full.roi = ROI {1201, 503, 121, 250, 2, 3};
    full.basePoint = true;
    full.skipMeasurement = true;
    full.selfAdaption = true;
    full.heightDiff = 3.5;
    full.refPoint = PixelPosition {10.5, 20, 3};
    full.wyCameraExposure = QStringLiteral("High");
    full.initTs = 1700000000123;
    full.cruisingPath = 2;
    full.cruisingPoint = 4;
    full.traRoi = ROI {5, 6, 7, 8, 1, 1};
    full.transitionRelation = QList<std::int64_t> {3, 5};
    full.irAutoPolicy = IrAutoPolicy {0.5, std::nullopt};
    full.role = QStringLiteral("RP");
    full.linkId = QStringLiteral("9");

    Target bare = target("2", "Bare");
    // The column does not allow null, so a missing distance is written as 0 and comes back as 0.0,
    // not as missing.
    bare.actualMeasureDistance.reset();

    // Taken before the write: the store stamps last_update_ts itself, and the stamp can only be
    // compared with a lower limit.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(runTask(store.replaceTargets(kDevice, {full, bare})));

    const QVariantMap row = rawRow(QStringLiteral("1"));
    // Parsed JSON is compared rather than text, so the order of the keys and the spacing do not
    // matter.
    EXPECT_EQ(parseJson(row.value(QStringLiteral("roi")).toString()),
        Json::parse(R"({"x":1201,"y":503,"width":121,"height":250,"factorX":2,"factorY":3})"));
    // The test sets no value for pwm, brightness_thr or created_time; the store writes 5000, 225
    // and 0.
    EXPECT_EQ(row.value(QStringLiteral("pwm")).toLongLong(), 5000);
    EXPECT_EQ(row.value(QStringLiteral("brightness_thr")).toLongLong(), 225);
    EXPECT_EQ(row.value(QStringLiteral("created_time")).toLongLong(), 0);
    EXPECT_GE(row.value(QStringLiteral("last_update_ts")).toLongLong(), before);
    EXPECT_EQ(
        parseJson(row.value(QStringLiteral("ref_point")).toString()), Json::parse(R"({"x":10.5,"y":20.0,"r":3.0})"));
    // The target had a height difference of 3.5, but the store writes null. Rows of older files
    // can still hold one, which is then read.
    EXPECT_TRUE(row.value(QStringLiteral("height_diff")).isNull());
    EXPECT_TRUE(row.value(QStringLiteral("normal_angle")).isNull());
    EXPECT_EQ(row.value(QStringLiteral("base_point")).toLongLong(), 1);
    EXPECT_EQ(parseJson(row.value(QStringLiteral("transition_relation")).toString()), Json::parse("[3,5]"));
    EXPECT_EQ(parseJson(row.value(QStringLiteral("ir_auto_policy")).toString()), full.irAutoPolicy->toJson());

    const QVariantMap bareRow = rawRow(QStringLiteral("2"));
    // A missing reference point is stored as the JSON text null, while the other missing values
    // below are SQL nulls; a raw query has to tell the two apart.
    EXPECT_EQ(bareRow.value(QStringLiteral("ref_point")), QVariant(QStringLiteral("null")));
    EXPECT_TRUE(bareRow.value(QStringLiteral("tra_roi")).isNull());
    EXPECT_TRUE(bareRow.value(QStringLiteral("transition_relation")).isNull());
    EXPECT_TRUE(bareRow.value(QStringLiteral("ir_auto_policy")).isNull());
    EXPECT_TRUE(bareRow.value(QStringLiteral("cruising_path")).isNull());
    EXPECT_TRUE(bareRow.value(QStringLiteral("link_id")).isNull());
    EXPECT_EQ(bareRow.value(QStringLiteral("actual_measure_distance")).toDouble(), 0.0);

    const auto targets = cache();
    ASSERT_TRUE(targets.has_value());
    ASSERT_EQ(idsOf(targets), (QStringList {QStringLiteral("1"), QStringLiteral("2")}));
    const Target& read = targets->at(0);
    // Everything but the reference point and the height difference comes back; the
    // ROI exactly, factors included.
    Json expected = full.convertToJson();
    expected["heightDiff"] = nullptr;
    EXPECT_EQ(read.convertToJson(), expected);
    EXPECT_EQ(read.roi, full.roi);
    EXPECT_FALSE(read.refPoint.has_value());
    EXPECT_FALSE(read.heightDiff.has_value());
    EXPECT_EQ(read.initTs, full.initTs);
    EXPECT_EQ(targets->at(1).actualMeasureDistance, 0.0);
    EXPECT_EQ(targets->at(1).linkId, std::nullopt);
}

TEST_F(TargetCacheStoreTest, ReplacementIsOneTransactionRolledBackOnDuplicateIds)
{
    ASSERT_TRUE(runTask(store.replaceTargets(kDevice, {target("A"), target("B")})));
    EXPECT_EQ(idsOf(cache()), (QStringList {QStringLiteral("A"), QStringLiteral("B")}));

    // The second "C" breaks the primary key. The old rows A and B are still there afterwards, so
    // their removal is undone together with the new inserts.
    EXPECT_FALSE(runTask(store.replaceTargets(kDevice, {target("C"), target("D"), target("C")})));
    EXPECT_EQ(idsOf(cache()), (QStringList {QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(logLines(LogLevel::error).isEmpty());

    // An empty list is a valid replacement: it clears the table, and the cache stays readable.
    ASSERT_TRUE(runTask(store.replaceTargets(kDevice, {})));
    const auto empty = cache();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

TEST_F(TargetCacheStoreTest, SingleRowWrites)
{
    ASSERT_TRUE(runTask(store.replaceTargets(kDevice, {target("A"), target("B")})));

    // save replaces a row with the same id, or adds one
    ASSERT_TRUE(runTask(store.saveTarget(kDevice, target("A", "Renamed"))));
    ASSERT_TRUE(runTask(store.saveTarget(kDevice, target("C"))));
    auto targets = cache();
    ASSERT_EQ(targets->size(), 3);
    EXPECT_EQ(rawRow(QStringLiteral("A")).value(QStringLiteral("name")).toString(), QStringLiteral("Renamed"));

    // update changes only an existing row
    Target changed = target("B", "Moved");
    changed.roi = ROI {1, 2, 3, 4, 1, 1};
    ASSERT_TRUE(runTask(store.updateTarget(kDevice, changed)));
    // True means that the statement ran without error, not that a row was found: "ghost" is
    // neither added nor reported.
    ASSERT_TRUE(runTask(store.updateTarget(kDevice, target("ghost"))));
    targets = cache();
    QStringList ids = idsOf(targets);
    // Sorted because the order of rows after single writes is not part of what is checked.
    ids.sort();
    EXPECT_EQ(ids, (QStringList {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    const auto b = std::find_if(
        targets->begin(), targets->end(), [](const Target& t) { return t.targetId == QLatin1String("B"); });
    ASSERT_NE(b, targets->end());
    EXPECT_EQ(b->name, QStringLiteral("Moved"));
    EXPECT_EQ(b->roi, (ROI {1, 2, 3, 4, 1, 1}));

    // The unknown id "x" does not make the deletion fail.
    ASSERT_TRUE(runTask(store.deleteTargets(kDevice, {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("x")})));
    EXPECT_EQ(idsOf(cache()), QStringList {QStringLiteral("B")});
}

TEST_F(TargetCacheStoreTest, UnreadableColumns)
{
    ASSERT_TRUE(runTask(store.replaceTargets(kDevice, {target("A")})));

    // A ROI that cannot be read gives the default square at the current picture size.
    onTargetDb([](SqliteDatabase& db) { db.exec("UPDATE target SET roi = 'not json'"); });
    // The row was written at 3840 x 2160 and the size changes before the read, so the default has
    // to come from the size at reading time. The square measures 150 by 150 before scaling.
    ScaleConverter::setDeviceResolution(QSizeF(2560, 1440));
    auto targets = cache();
    ASSERT_TRUE(targets.has_value());
    EXPECT_EQ(targets->first().roi,
        ScaleConverter::scaleRectToOriginalROI(QRectF(QPointF(245, 165), QPointF(395, 315)), QSizeF(2560, 1440)));

    // Any other column that cannot be read makes the cache unreadable.
    onTargetDb([](SqliteDatabase& db) { db.exec("UPDATE target SET tra_roi = '{\"x\":'"); });
    // One cut-off JSON text costs the whole list, not just its target.
    EXPECT_FALSE(cache().has_value());
    EXPECT_TRUE(logged(LogLevel::error, QStringLiteral("无法找到缓存数据:")));
}

TEST_F(TargetCacheStoreTest, AnIdThatCannotNameAFolderIsRefused)
{
    const QString bad = QStringLiteral("../outside");
    EXPECT_FALSE(runTask(store.getTargetsCache(bad)).has_value());
    EXPECT_FALSE(runTask(store.replaceTargets(bad, {target("A")})));
    EXPECT_FALSE(runTask(store.saveTarget(bad, target("A"))));
    EXPECT_FALSE(QDir(dirs.appSupport()).exists(QStringLiteral("outside")));
    // One error line for each of the three refused calls; SetUp() started from an empty log.
    EXPECT_EQ(logLines(LogLevel::error).size(), 3);
}
