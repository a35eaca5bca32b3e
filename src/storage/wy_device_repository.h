#pragma once

#include "model/device.h"
#include "model/wy_device_attribute.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>

// The named inputs of WyDeviceRepository::saveDevice.
struct SaveDeviceOptions {
    std::optional<QString> ipAddress {};
    std::optional<QString> model {};
    std::optional<std::int64_t> port {};
};

// Saves, finds, deletes and caches devices in the table `devices` of "main.db".
// Holds no state: any number may be made, all reach the one shared handle.
class WyDeviceRepository {
public:
    using SaveOptions = SaveDeviceOptions;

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
    // A failure reaches the caller.
    QCoro::Task<> saveDevice(QString deviceId, std::optional<QString> entityUuid, QString name, bool updateLastSeen,
        bool updateName, SaveOptions options = {});

    // The saved device, or none. A failure (database, or a column that cannot be
    // read) reaches the caller; unreadable cached attributes read as none.
    QCoro::Task<std::optional<Device>> getSavedDeviceById(QString deviceId);

    // Deletes the row (the device's folder of databases is not touched here).
    QCoro::Task<> deleteDevice(QString deviceId);

    // Replaces the cached attributes of a saved device with the whole set and
    // stamps the time. An unknown id stores nothing. Never fails: errors are logged.
    QCoro::Task<> cacheDeviceAttribute(QString deviceId, WyDeviceAttribute attribute);

    // The cached attributes, or none (no row, nothing cached, or unreadable: the
    // last is logged). Never fails.
    QCoro::Task<std::optional<WyDeviceAttribute>> getCachedDeviceAttribute(QString deviceId);
};
