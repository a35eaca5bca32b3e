/*
 * Keeps a device's targets as rows of a SQLite table, in a database selected by the device id.
 * Writes turn each target into a TargetRow on the calling thread and bind it on the database
 * worker thread; reads run there too and rebuild targets column by column. Column positions tie
 * the parts together: bindRow fits the placeholders of the three write statements, and readTarget
 * fits the column order of the SELECT. The public coroutines log a std::exception from the worker
 * and report it as false or no value, so callers test the result.
 */
#include "storage/target_cache_store.h"

#include "core/error_text.h"
#include "core/log.h"
#include "storage/database_worker.h"

#include <nlohmann/json.hpp>

#include <QDateTime>

namespace {

// The whole table of the newest version, used for a new database. It already holds the columns
// that kUpgradeSteps adds to older ones, so a new column belongs in both places.
constexpr const char* kCreateTarget = "CREATE TABLE IF NOT EXISTS target ("
                                      "target_id varchar not null primary key, "
                                      "camera_id INTEGER not null, "
                                      "name varchar not null, "
                                      "roi varchar not null, "
                                      "target_model varchar not null, "
                                      "actual_measure_distance float not null, "
                                      "pwm integer default 0 not null, "
                                      "ref_point json_text, "
                                      "base_point boolean default FALSE not null, "
                                      "skip_measurement boolean default FALSE not null, "
                                      "camera_exposure varchar default 'Middle' not null, "
                                      "brightness_thr integer default 225 not null, "
                                      "init_ts bigint default 0 not null, "
                                      "created_time bigint not null, "
                                      "last_update_ts bigint not null, "
                                      "self_adaption boolean default false, "
                                      "normal_angle float, "
                                      "height_diff float, "
                                      "cruising_path INTEGER, "
                                      "cruising_point INTEGER, "
                                      "tra_roi varchar, "
                                      "transition_relation varchar, "
                                      "role varchar, "
                                      "link_id varchar, "
                                      "ir_auto_policy varchar)";

// Columns added by each version, applied when the stored version is below it.
struct UpgradeStep {
    int belowVersion;
    // A null entry fills the place of a second statement where a version adds one column.
    const char* statements[2];
};

// A database at version 3 runs the steps below 4 and 5 and gains role, link_id and ir_auto_policy;
// one at version 1 runs all four steps. SQLite refuses to add a column that exists, so a step must
// not meet a table that has its columns.
constexpr UpgradeStep kUpgradeSteps[] = {
    {2,
        {"ALTER TABLE target ADD COLUMN cruising_path INTEGER",
            "ALTER TABLE target ADD COLUMN cruising_point INTEGER"}},
    {3, {"ALTER TABLE target ADD COLUMN tra_roi varchar", "ALTER TABLE target ADD COLUMN transition_relation varchar"}},
    {4, {"ALTER TABLE target ADD COLUMN role varchar", "ALTER TABLE target ADD COLUMN link_id varchar"}},
    {5, {"ALTER TABLE target ADD COLUMN ir_auto_policy varchar", nullptr}},
};

// The written columns in order; ?1 is the id.
#define WY_TARGET_COLUMNS                                                                                              \
    "target_id, camera_id, name, roi, target_model, actual_measure_distance, pwm, ref_point, base_point, "             \
    "skip_measurement, camera_exposure, brightness_thr, init_ts, created_time, last_update_ts, self_adaption, "        \
    "cruising_path, cruising_point, tra_roi, transition_relation, role, link_id, ir_auto_policy"
// One placeholder for each of the 23 columns, in the same order. The numbers are explicit so that
// kUpdateTarget can name ?1 last, in its WHERE, and still be filled by bindRow.
#define WY_TARGET_VALUES                                                                                               \
    "?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23"

// Fails on an id that is already in the table, so a list with a duplicate id makes replaceTargets
// roll back.
constexpr const char* kInsertTarget = "INSERT INTO target (" WY_TARGET_COLUMNS ") VALUES (" WY_TARGET_VALUES ")";
// Deletes a row with the same id before inserting, so saving works whether or not the target is
// cached.
constexpr const char* kInsertOrReplaceTarget
    = "INSERT OR REPLACE INTO target (" WY_TARGET_COLUMNS ") VALUES (" WY_TARGET_VALUES ")";
// An id without a row changes nothing and is no error, so updateTarget returns true then as well.
constexpr const char* kUpdateTarget
    = "UPDATE target SET camera_id = ?2, name = ?3, roi = ?4, target_model = ?5, actual_measure_distance = ?6, "
      "pwm = ?7, ref_point = ?8, base_point = ?9, skip_measurement = ?10, camera_exposure = ?11, "
      "brightness_thr = ?12, init_ts = ?13, created_time = ?14, last_update_ts = ?15, self_adaption = ?16, "
      "cruising_path = ?17, cruising_point = ?18, tra_roi = ?19, transition_relation = ?20, role = ?21, "
      "link_id = ?22, ir_auto_policy = ?23 WHERE target_id = ?1";

#undef WY_TARGET_COLUMNS
#undef WY_TARGET_VALUES

// readTarget reads these by position, 0 for target_id to 18 for ir_auto_policy, and the order
// differs from that of the write statements. Without ORDER BY the order of the rows is not fixed.
constexpr const char* kSelectTargets
    = "SELECT target_id, name, camera_id, target_model, actual_measure_distance, height_diff, skip_measurement, "
      "base_point, self_adaption, camera_exposure, init_ts, roi, cruising_path, cruising_point, tra_roi, "
      "transition_relation, role, link_id, ir_auto_policy FROM target";

// Written alike into each row by bindRow; the SELECT reads neither this column nor brightness_thr
// back.
constexpr std::int64_t kCachedPwm = 5000;
constexpr std::int64_t kCachedBrightnessThreshold = 225;

QByteArray jsonText(const Json& value)
{
    return dumpJsonBytes(value);
}

// The values of a target's row, made on the calling thread.
struct TargetRow {
    QString targetId;
    std::int64_t cameraId = 0;
    QString name;
    QByteArray roi;
    QString targetModel;
    double actualMeasureDistance = 0;
    // Never NULL, unlike the optional JSON values below: a missing point is the JSON text null.
    QByteArray refPoint;
    bool basePoint = false;
    bool skipMeasurement = false;
    QString cameraExposure;
    std::int64_t initTs = 0;
    std::int64_t lastUpdateTs = 0;
    bool selfAdaption = false;
    std::optional<std::int64_t> cruisingPath;
    std::optional<std::int64_t> cruisingPoint;
    std::optional<QByteArray> traRoi;
    std::optional<QByteArray> transitionRelation;
    QString role;
    std::optional<QString> linkId;
    std::optional<QByteArray> irAutoPolicy;
};

// Takes the time as a parameter so that the rows of one replacement share a single stamp.
TargetRow rowOf(const Target& t, std::int64_t now)
{
    TargetRow row;
    row.targetId = t.targetId;
    row.cameraId = t.cameraId;
    row.name = t.name;
    row.roi = jsonText(t.roi.toJson());
    row.targetModel = t.targetModel;
    // The column cannot hold NULL; a target without a distance caches 0.
    row.actualMeasureDistance = t.actualMeasureDistance.value_or(0.0);
    row.refPoint = t.refPoint ? jsonText(t.refPoint->toJson()) : QByteArrayLiteral("null");
    row.basePoint = t.basePoint;
    row.skipMeasurement = t.skipMeasurement;
    row.cameraExposure = t.wyCameraExposure;
    row.initTs = t.initTs;
    row.lastUpdateTs = now;
    row.selfAdaption = t.selfAdaption;
    row.cruisingPath = t.cruisingPath;
    row.cruisingPoint = t.cruisingPoint;
    if (t.traRoi) {
        row.traRoi = jsonText(t.traRoi->toJson());
    }
    // An empty list is stored as an empty JSON list and reads back as an empty list, while no list
    // is stored as NULL.
    if (t.transitionRelation) {
        Json list = Json::array();
        for (std::int64_t point : *t.transitionRelation) {
            list.push_back(point);
        }
        row.transitionRelation = jsonText(list);
    }
    row.role = t.role;
    row.linkId = t.linkId;
    if (t.irAutoPolicy) {
        row.irAutoPolicy = jsonText(t.irAutoPolicy->toJson());
    }
    return row;
}

QList<TargetRow> rowsOf(const QList<Target>& targets)
{
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    QList<TargetRow> rows;
    rows.reserve(targets.size());
    for (const Target& t : targets) {
        rows.append(rowOf(t, now));
    }
    return rows;
}

void bindOptionalText(SqliteStatement& st, int index, const std::optional<QByteArray>& text)
{
    if (text) {
        st.bindText(index, *text);
    } else {
        st.bindNull(index);
    }
}

// Fills all 23 placeholders, as reset() clears earlier values and an unbound one would be NULL,
// which several columns refuse. A change of column order has to be made here and in the write
// statements together.
void bindRow(SqliteStatement& st, const TargetRow& row)
{
    st.bind(1, row.targetId);
    st.bind(2, row.cameraId);
    st.bind(3, row.name);
    st.bindText(4, row.roi);
    st.bind(5, row.targetModel);
    st.bind(6, row.actualMeasureDistance);
    st.bind(7, kCachedPwm);
    st.bindText(8, row.refPoint);
    st.bind(9, row.basePoint);
    st.bind(10, row.skipMeasurement);
    st.bind(11, row.cameraExposure);
    st.bind(12, kCachedBrightnessThreshold);
    st.bind(13, row.initTs);
    // The column is NOT NULL and has no default, so it needs a value; cached rows carry 0.
    st.bind(14, std::int64_t {0}); // created_time
    st.bind(15, row.lastUpdateTs);
    st.bind(16, row.selfAdaption);
    st.bind(17, row.cruisingPath);
    st.bind(18, row.cruisingPoint);
    bindOptionalText(st, 19, row.traRoi);
    bindOptionalText(st, 20, row.transitionRelation);
    st.bind(21, row.role);
    st.bind(22, row.linkId);
    bindOptionalText(st, 23, row.irAutoPolicy);
}

// JSON of an optional column; none for NULL and for the JSON text null.
std::optional<Json> jsonColumn(const SqliteStatement& st, int column, const char* name)
{
    // Tested first, since text() gives the empty text for NULL, which is not valid JSON.
    if (st.isNull(column)) {
        return std::nullopt;
    }
    Json value;
    try {
        value = parseJson(st.text(column).toUtf8());
    } catch (const JsonReadError& e) {
        throw JsonReadError(std::string("target.") + name, e.reason());
    }
    if (value.is_null()) {
        return std::nullopt;
    }
    return value;
}

// The ROI as stored, or the fallback when the column holds no readable ROI.
ROI roiColumn(const SqliteStatement& st, int column, const ROI& fallback)
{
    // NULL, the JSON text null, a value that is no object and a JsonReadError all lead to the
    // fallback. One unreadable ROI thus costs its own target its stored ROI, not the whole list.
    try {
        const std::optional<Json> value = jsonColumn(st, column, "roi");
        if (value && value->is_object()) {
            return ROI::fromJson(*value, "target.roi");
        }
    } catch (const JsonReadError&) {
    }
    return fallback;
}

// Apart from roi, unreadable JSON throws here, and getTargetsCache then returns no list at all
// instead of a partial one.
Target readTarget(const SqliteStatement& st, const ROI& fallbackRoi)
{
    Target t;
    t.targetId = st.text(0);
    t.name = st.text(1);
    t.cameraId = st.int64(2);
    t.targetModel = st.text(3);
    // The write side stores 0 for a target without a distance, so such a target comes back with 0
    // and not without a value.
    if (!st.isNull(4)) {
        t.actualMeasureDistance = st.real(4);
    }
    if (!st.isNull(5)) {
        t.heightDiff = st.real(5);
    }
    // Flags are stored as 0 or 1; a NULL, which self_adaption allows, reads as 0 and so as false.
    t.skipMeasurement = st.int64(6) != 0;
    t.basePoint = st.int64(7) != 0;
    t.selfAdaption = st.int64(8) != 0;
    t.wyCameraExposure = st.text(9);
    t.initTs = st.int64(10);
    t.roi = roiColumn(st, 11, fallbackRoi);
    t.cruisingPath = st.isNull(12) ? std::nullopt : std::optional<std::int64_t>(st.int64(12));
    t.cruisingPoint = st.isNull(13) ? std::nullopt : std::optional<std::int64_t>(st.int64(13));
    if (const auto traRoi = jsonColumn(st, 14, "tra_roi")) {
        t.traRoi = ROI::fromJson(*traRoi, "target.tra_roi");
    }
    if (const auto relation = jsonColumn(st, 15, "transition_relation")) {
        if (!relation->is_array()) {
            throw JsonReadError("target.transition_relation", "expected a list");
        }
        QList<std::int64_t> points;
        for (const Json& point : *relation) {
            // Checked before conversion, because get would quietly cut a number such as 2.5 to 2.
            if (!point.is_number_integer()) {
                throw JsonReadError("target.transition_relation", "expected integers");
            }
            points.append(point.get<std::int64_t>());
        }
        t.transitionRelation = points;
    }
    t.role = normalizeTargetRole(st.optText(16));
    t.linkId = st.optText(17);
    if (const auto policy = jsonColumn(st, 18, "ir_auto_policy")) {
        t.irAutoPolicy = IrAutoPolicy::fromJson(*policy, "target.ir_auto_policy");
    }
    return t;
}

// The default square of a target whose stored ROI cannot be read, computed on the
// calling thread (the device picture size belongs to the UI thread).
ROI defaultRoi()
{
    // Corners (245, 165) and (395, 315) make a square of 150 by 150; of the target created from it
    // only the roi is kept.
    return Target::create(QString(), QRectF(QPointF(245, 165), QPointF(395, 315)), QString()).roi;
}

// Writes the target's row, stamped now, with `sql` on the database worker thread.
QCoro::Task<> writeTargetRow(DatabaseWorker& worker, const QString& deviceId, const Target& target, const char* sql)
{
    // Converted before the worker starts, so the task holds copies and needs neither the target
    // nor the device id reference after this function returns. The sql pointer is copied as a
    // pointer and has to be a constant that lives on.
    const TargetRow row = rowOf(target, QDateTime::currentMSecsSinceEpoch());
    return worker.run([deviceId, row, sql](DatabaseRegistry& registry) {
        SqliteStatement st = registry.open(TargetCacheStore::spec(deviceId)).prepare(sql);
        bindRow(st, row);
        // A single statement, which SQLite commits by itself, so no transaction is opened.
        st.run();
    });
}

} // namespace

DatabaseSpec TargetCacheStore::spec(const QString& deviceId)
{
    DatabaseSpec spec = deviceDatabaseSpec(deviceId, kFileName, kVersion);
    spec.onCreate = [](SqliteDatabase& db) { db.exec(kCreateTarget); };
    spec.onUpgrade = [](SqliteDatabase& db, int oldVersion, int) {
        for (const UpgradeStep& step : kUpgradeSteps) {
            // Compared with the version the file had at the start, so a database some versions
            // behind gets the missing steps in ascending order.
            if (oldVersion < step.belowVersion) {
                for (const char* sql : step.statements) {
                    if (sql) {
                        db.exec(sql);
                    }
                }
            }
        }
    };
    return spec;
}

QCoro::Task<std::optional<QList<Target>>> TargetCacheStore::getTargetsCache(QString deviceId)
{
    const ROI fallbackRoi = defaultRoi();
    try {
        QCoro::Task<std::optional<QList<Target>>> task
            = m_worker->run([deviceId, fallbackRoi](DatabaseRegistry& registry) {
                  SqliteDatabase& db = registry.open(spec(deviceId));
                  SqliteStatement st = db.prepare(kSelectTargets);
                  QList<Target> targets;
                  while (st.step()) {
                      targets.append(readTarget(st, fallbackRoi));
                  }
                  // An empty cache gives an empty list; no value means that the read failed.
                  return std::optional<QList<Target>>(std::move(targets));
              });
        co_return co_await std::move(task);
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("无法找到缓存数据:") + exceptionText(e));
        co_return std::nullopt;
    }
}

QCoro::Task<bool> TargetCacheStore::replaceTargets(QString deviceId, QList<Target> targets)
{
    try {
        const QList<TargetRow> rows = rowsOf(targets);
        QCoro::Task<> task = m_worker->run([deviceId, rows](DatabaseRegistry& registry) {
            SqliteDatabase& db = registry.open(spec(deviceId));
            // The deletion and the inserts form one transaction: a failing row brings the old rows
            // back, and an empty list just clears the cache.
            db.transaction([&] {
                db.exec("DELETE FROM target");
                SqliteStatement insert = db.prepare(kInsertTarget);
                for (const TargetRow& row : rows) {
                    bindRow(insert, row);
                    insert.run();
                    // SQLite refuses new values for a statement that has been stepped and not
                    // reset, so bindRow would throw for the second row.
                    insert.reset();
                }
            });
        });
        co_await std::move(task);
        co_return true;
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("Replacing the cached targets of %1 failed, the previous cache stays: %2")
                     .arg(deviceId, exceptionText(e)));
        co_return false;
    }
}

QCoro::Task<bool> TargetCacheStore::saveTarget(QString deviceId, Target target)
{
    try {
        QCoro::Task<> task = writeTargetRow(*m_worker, deviceId, target, kInsertOrReplaceTarget);
        co_await std::move(task);
        co_return true;
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("Caching target %1 of %2 failed: %3").arg(target.targetId, deviceId, exceptionText(e)));
        co_return false;
    }
}

QCoro::Task<bool> TargetCacheStore::updateTarget(QString deviceId, Target target)
{
    try {
        QCoro::Task<> task = writeTargetRow(*m_worker, deviceId, target, kUpdateTarget);
        co_await std::move(task);
        co_return true;
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("Updating cached target %1 of %2 failed: %3")
                     .arg(target.targetId, deviceId, exceptionText(e)));
        co_return false;
    }
}

QCoro::Task<bool> TargetCacheStore::deleteTargets(QString deviceId, QStringList targetIds)
{
    try {
        QCoro::Task<> task = m_worker->run([deviceId, targetIds](DatabaseRegistry& registry) {
            SqliteDatabase& db = registry.open(spec(deviceId));
            // Either the whole list is deleted or nothing; an id that has no row is passed over.
            db.transaction([&] {
                SqliteStatement st = db.prepare("DELETE FROM target WHERE target_id = ?");
                for (const QString& id : targetIds) {
                    st.bind(1, id);
                    st.run();
                    st.reset();
                }
            });
        });
        co_await std::move(task);
        co_return true;
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("Deleting cached targets of %1 failed: %2").arg(deviceId, exceptionText(e)));
        co_return false;
    }
}
