#pragma once

#include "core/json.h"
#include "model/device.h"
#include "model/factory_calibration.h"
#include "model/json_value.h"
#include "model/wy_device_attribute.h"
#include "storage/database_worker.h"

#include <QCoroTask>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <optional>

// The named inputs of WyDeviceRepository::saveDevice.
struct SaveDeviceOptions {
    std::optional<QString> ipAddress {};
    std::optional<QString> model {};
    std::optional<std::int64_t> port {};
};

class WyApiClient;

// Saves, finds, deletes and caches devices in the table `devices` of "main.db" (these
// need no device), and makes the few device calls that belong to the stored attribute
// set through the device API client it is given. Holds no state of its own but its
// collaborators: any number may be made, all reach the one shared handle. The worker is
// read before an operation's first wait, so a temporary repository serves for the
// saved devices.
class WyDeviceRepository {
public:
    using SaveOptions = SaveDeviceOptions;

    // For the saved devices only (no device calls). `worker`, the database worker, must
    // outlive the repository.
    explicit WyDeviceRepository(DatabaseWorker& worker)
        : m_worker(&worker)
    {
    }

    // `api`: the device API client of the device calls; it must outlive the repository,
    // and so must the database worker.
    WyDeviceRepository(DatabaseWorker& worker, WyApiClient& api)
        : m_worker(&worker)
        , m_api(&api)
    {
    }

    // Only of a repository made with a device API client.
    WyApiClient& api() const
    {
        Q_ASSERT(m_api);
        return *m_api;
    }

    // Inserts the device, or merges into its row (one statement):
    //  - a new row takes the name, the entity id (NULL when none), the address (the
    //    device gateway address when none is given; an empty one is kept empty), the
    //    port (the gateway port when none), the current time as last-seen and create
    //    time, and {"model": model} as attributes when a non-empty model is given;
    //  - an existing row takes the entity id only when one is given, the name only
    //    with `updateName`, the model (merged into the cached attributes, the rest
    //    kept) only when non-empty, the address only when non-empty, the port only
    //    when given, and the current time as last-seen only with `updateLastSeen`;
    //    its create and pin times never change.
    // A failure reaches the caller, UnsafePathComponentError for an id that cannot name
    // a folder (core/path_component.h: nothing is stored).
    QCoro::Task<> saveDevice(QString deviceId, std::optional<QString> entityUuid, QString name, bool updateLastSeen,
        bool updateName, SaveOptions options = {}) const;

    // The saved device, or none. A failure (database, or a column that cannot be
    // read) reaches the caller; unreadable cached attributes read as none.
    QCoro::Task<std::optional<Device>> getSavedDeviceById(QString deviceId) const;

    // Deletes the row (the device's folder of databases is not touched here).
    QCoro::Task<> deleteDevice(QString deviceId) const;

    // Replaces the cached attributes of a saved device with the whole set and
    // stamps the time. An unknown id stores nothing. Never fails: errors are logged.
    QCoro::Task<> cacheDeviceAttribute(QString deviceId, WyDeviceAttribute attribute) const;

    // The cached attributes, or none (no row, nothing cached, or unreadable: the
    // last is logged). Never fails.
    QCoro::Task<std::optional<WyDeviceAttribute>> getCachedDeviceAttribute(QString deviceId) const;

    // Asks the device for its attributes, caches the attribute set under `deviceId`
    // (waiting for the write) and returns it. Any failure is logged and raised as a
    // DeviceCallError "Request error: " + the failure's text.
    QCoro::Task<WyDeviceAttribute> getDeviceAttributes(QString deviceId);

    // Sends "wySetAttributes" with the given map (callers pass only the changed keys)
    // and logs the request and the reply. A failing call reaches the caller, and so
    // does a refusal of the device (DeviceRefusalError: a `code` other than "200"/"0"
    // with a `msg` other than "success"); a reply without `code` counts as done.
    QCoro::Task<> saveDeviceAttributes(Json attributes);

    // Sends "wyFactoryCalibration" with the calibration's map form and gives the reply
    // body. A failure is raised as a DeviceCallError with the device call error text.
    QCoro::Task<JsonValue> startFactoryCalibration(FactoryCalibration calibration);

private:
    DatabaseWorker* m_worker;
    WyApiClient* m_api = nullptr;
};
