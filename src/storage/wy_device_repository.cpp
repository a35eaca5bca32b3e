/*
 * Keeps one row per device in the `devices` table and makes the device calls whose attributes
 * belong to that row. Each database operation hands a lambda to DeviceDatabase(*m_worker).run,
 * which gives it the open database; the device calls go through api(). The two sides meet in
 * getDeviceAttributes, which asks the device and then waits for cacheDeviceAttribute. The
 * `attributes` column has two writers: a save merges in only the model, while caching replaces the
 * whole text. Errors of the attribute cache are logged and swallowed; those of the other
 * operations reach the caller.
 */
#include "storage/wy_device_repository.h"

#include "core/log.h"
#include "core/outside_addresses.h"
#include "core/path_component.h"
#include "core/secret_mask.h"
#include "device/device_call_error.h"
#include "device/wy_api_client.h"
#include "storage/device_call_error_text.h"
#include "storage/device_database.h"

#include <nlohmann/json.hpp>

#include <QDateTime>

namespace {

// ?1 id, ?2 name, ?3 entity id, ?4 address, ?5 port, ?6 now, ?7 attributes of a new
// row; the update takes ?8 (entity id given), ?9 (update the name), ?10 (model,
// NULL when none), ?11 (address, NULL when none), ?12 (port, NULL when none) and
// ?13 (update the last-seen time). Cached attributes that are not a JSON object
// are replaced by {"model": ...} instead of failing the save.
constexpr const char* kSaveDevice
    = "INSERT INTO devices (device_id, name, entity_uuid, ip_address, port, last_seen_time, create_time, attributes) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7) "
      "ON CONFLICT (device_id) DO UPDATE SET "
      "entity_uuid = CASE WHEN ?8 THEN excluded.entity_uuid ELSE entity_uuid END, "
      "name = CASE WHEN ?9 THEN excluded.name ELSE name END, "
      "attributes = CASE WHEN ?10 IS NULL THEN attributes "
      "WHEN NOT json_valid(attributes) THEN json_object('model', ?10) "
      "WHEN json_type(attributes) = 'object' THEN json_set(attributes, '$.model', ?10) "
      "ELSE json_object('model', ?10) END, "
      "ip_address = CASE WHEN ?11 IS NOT NULL THEN ?11 ELSE ip_address END, "
      "port = CASE WHEN ?12 IS NOT NULL THEN ?12 ELSE port END, "
      "last_seen_time = CASE WHEN ?13 THEN excluded.last_seen_time ELSE last_seen_time END";

std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    if (text && !text->isEmpty()) {
        return text;
    }
    return std::nullopt;
}

} // namespace

// Binds two sets of values to one statement: ?4, ?5 and ?7 fill a new row, ?8 to ?13 decide what
// an existing row takes. With an ipAddress of "", for example, ?4 is "" and ?11 is NULL, so a new
// row stores the empty address while an existing one keeps its own.
QCoro::Task<> WyDeviceRepository::saveDevice(QString deviceId, std::optional<QString> entityUuid, QString name,
    bool updateLastSeen, bool updateName, SaveOptions options) const
{
    const OutsideAddresses gateway = OutsideAddresses::current();
    // The gateway defaults go only into the insert values. If the update took excluded.ip_address
    // and excluded.port, a save without an address or port would overwrite the stored ones with
    // the gateway's.
    const QString insertAddress = options.ipAddress.value_or(gateway.deviceGatewayHost);
    const std::int64_t insertPort = options.port.value_or(gateway.deviceGatewayPort);
    const std::optional<QString> model = nonEmpty(options.model);
    std::optional<QByteArray> insertAttributes;
    if (model) {
        Json attributes = Json::object();
        attributes["model"] = toStdString(*model);
        insertAttributes = dumpJsonBytes(attributes);
    }
    const std::optional<QString> newAddress = nonEmpty(options.ipAddress);
    const std::optional<std::int64_t> newPort = options.port;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();

    // This function is no coroutine: it returns the worker's task, and its parameters end with
    // that return. The lambda therefore holds copies and no reference to a local.
    return DeviceDatabase(*m_worker).run([=](SqliteDatabase& db) {
        // The id names the device's folder of databases and pictures.
        checkPathComponent(deviceId);
        SqliteStatement st = db.prepare(kSaveDevice);
        st.bind(1, deviceId);
        st.bind(2, name);
        st.bind(3, entityUuid);
        st.bind(4, insertAddress);
        st.bind(5, insertPort);
        st.bind(6, now);
        if (insertAttributes) {
            st.bindText(7, *insertAttributes);
        } else {
            st.bindNull(7);
        }
        // An entity id that is given but empty still counts as given and replaces the stored one,
        // unlike an empty address or model.
        st.bind(8, entityUuid.has_value());
        st.bind(9, updateName);
        st.bind(10, model);
        st.bind(11, newAddress);
        st.bind(12, newPort);
        st.bind(13, updateLastSeen);
        st.run();
    });
}

QCoro::Task<std::optional<Device>> WyDeviceRepository::getSavedDeviceById(QString deviceId) const
{
    return DeviceDatabase(*m_worker).run([deviceId](SqliteDatabase& db) -> std::optional<Device> {
        SqliteStatement st = db.prepare("SELECT * FROM devices WHERE device_id = ? LIMIT 1");
        st.bind(1, deviceId);
        if (!st.step()) {
            return std::nullopt;
        }
        return Device::fromMap(st.rowMap());
    });
}

QCoro::Task<> WyDeviceRepository::deleteDevice(QString deviceId) const
{
    QCoro::Task<std::int64_t> task = DeviceDatabase(*m_worker).run([deviceId](SqliteDatabase& db) {
        SqliteStatement st = db.prepare("DELETE FROM devices WHERE device_id = ?");
        st.bind(1, deviceId);
        st.run();
        // Read in the same job as the delete, before another statement on the shared connection
        // can replace the count.
        return db.changes();
    });
    const std::int64_t removed = co_await std::move(task);
    debugLog(QStringLiteral("deleteDevice %1: %2 row(s) removed").arg(deviceId).arg(removed));
}

// Uses UPDATE and not an insert, so attributes arriving for a device that was deleted meanwhile do
// not bring its row back.
QCoro::Task<> WyDeviceRepository::cacheDeviceAttribute(QString deviceId, WyDeviceAttribute attribute) const
{
    try {
        const QByteArray text = dumpJsonBytes(attribute.toJson());
        const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
        QCoro::Task<std::int64_t> task = DeviceDatabase(*m_worker).run([deviceId, text, now](SqliteDatabase& db) {
            SqliteStatement st
                = db.prepare("UPDATE devices SET attributes = ?, attributes_update_time = ? WHERE device_id = ?");
            st.bindText(1, text);
            st.bind(2, now);
            st.bind(3, deviceId);
            st.run();
            return db.changes();
        });
        // A database error comes out of this await, so it has to stay inside the try for the
        // method to log the error instead of raising it.
        const std::int64_t updated = co_await std::move(task);
        // SQLite counts matched rows even when their values stay the same, so 0 means that no row
        // has this id.
        if (updated == 0) {
            debugLog(QStringLiteral("Skip caching device attribute, device not found: ") + deviceId);
        }
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("Error caching device attribute: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<std::optional<WyDeviceAttribute>> WyDeviceRepository::getCachedDeviceAttribute(QString deviceId) const
{
    try {
        QCoro::Task<std::optional<WyDeviceAttribute>> task
            = DeviceDatabase(*m_worker).run([deviceId](SqliteDatabase& db) -> std::optional<WyDeviceAttribute> {
                  SqliteStatement st = db.prepare("SELECT attributes FROM devices WHERE device_id = ? LIMIT 1");
                  st.bind(1, deviceId);
                  if (!st.step() || st.isNull(0)) {
                      return std::nullopt;
                  }
                  const QByteArray text = st.text(0).toUtf8();
                  if (text.isEmpty()) {
                      return std::nullopt;
                  }
                  try {
                      // The text may be no more than the {"model": ...} that saveDevice writes, so
                      // a result does not show that the device was ever asked.
                      return WyDeviceAttribute::fromJson(parseJson(text));
                  } catch (const JsonReadError& e) {
                      errorLog(QStringLiteral("Cached attributes of %1 are unreadable, read as none: %2")
                                   .arg(deviceId, QString::fromUtf8(e.what())));
                      return std::nullopt;
                  }
              });
        co_return co_await std::move(task);
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("getCachedDeviceAttribute %1 failed: %2").arg(deviceId, QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}

QCoro::Task<WyDeviceAttribute> WyDeviceRepository::getDeviceAttributes(QString deviceId)
{
    std::exception_ptr failure;
    std::optional<WyDeviceAttribute> attribute;
    try {
        QCoro::Task<DeviceAttributes> call = api().getAttribute();
        DeviceAttributes attributes = co_await std::move(call);
        attribute = std::move(attributes.shared);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = deviceCallErrorText(failure);
        debugLog(QStringLiteral("getDeviceAttributes failed: ") + text);
        throw DeviceCallError(QStringLiteral("Request error: ") + text);
    }
    // The cache call takes a copy, so the set can still be moved out below. It logs its own
    // errors, so a failed write does not cost the caller the attributes just read.
    QCoro::Task<> cache = cacheDeviceAttribute(deviceId, *attribute);
    co_await std::move(cache);
    co_return std::move(*attribute);
}

// Does not touch the cached row: the `attributes` column keeps the values it had until the set is
// read from the device or cached again.
QCoro::Task<> WyDeviceRepository::saveDeviceAttributes(Json attributes)
{
    Json envelope = WyApiClient::envelope(QStringLiteral("wySetAttributes"), attributes);
    // Logged before the envelope is moved into the call, and masked because the attributes may
    // carry secrets.
    debugLog(QStringLiteral("saveDeviceAttributes: ") + toQString(dumpJson(maskSecrets(envelope))));
    QCoro::Task<DeviceHttpResponse> call = api().postRpc(std::move(envelope));
    const DeviceHttpResponse response = co_await std::move(call);
    debugLog(QStringLiteral("saveDeviceAttributes-response: ") + response.toString());
    if (auto refusal = DeviceRefusalError::check(response)) {
        throw *refusal;
    }
}

// A refusal is thrown inside the try, so it takes the same way as a failed request: both end as a
// DeviceCallError with the text alone, without the "Request error: " prefix of
// getDeviceAttributes.
QCoro::Task<JsonValue> WyDeviceRepository::startFactoryCalibration(FactoryCalibration calibration)
{
    const Json params = calibration.toMap();
    debugLog(QStringLiteral("startFactoryCalibration: ") + toQString(dumpJson(params)));
    std::exception_ptr failure;
    DeviceHttpResponse response;
    try {
        QCoro::Task<DeviceHttpResponse> call
            = api().postRpc(WyApiClient::envelope(QStringLiteral("wyFactoryCalibration"), params));
        response = co_await std::move(call);
        // A reply with a refusing `code` is a failed start.
        if (auto refusal = DeviceRefusalError::check(response)) {
            throw *refusal;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        throw DeviceCallError(deviceCallErrorText(failure));
    }
    debugLog(QStringLiteral("startFactoryCalibration-response: ") + response.toString());
    co_return response.data;
}
