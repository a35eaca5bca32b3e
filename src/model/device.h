#pragma once

#include "model/wy_device_attribute.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

// A saved device: one row of the table `devices`. It is not the platform's device
// record; it refers to that one only through `entityUuid`. It has no value
// equality (a saved device is its row) and no JSON form.
struct Device {
    QString deviceId {}; // "device_id"
    QString name {}; // "name"
    std::optional<QString> entityUuid {}; // "entity_uuid": the platform entity id, once known
    std::optional<std::int64_t> pinTime {}; // "pin_time", ms since the epoch; none when not pinned
    std::optional<QString> ipAddress {}; // "ip_address"
    std::optional<std::int64_t> port {}; // "port" of the device's HTTP API
    std::int64_t lastSeenTime = 0; // "last_seen_time", ms since the epoch
    std::int64_t createTime = 0; // "create_time", ms since the epoch
    std::optional<WyDeviceAttribute> attributes {}; // "attributes": the cached attribute set
    std::optional<std::int64_t> attributesUpdateTime {}; // "attributes_update_time", ms since the epoch

    bool operator==(const Device&) const = delete;

    // `row` maps column names to values as the database gives them: a text
    // (QString), an integer (any integral QVariant type) or null (a null or invalid
    // QVariant, or a missing column). Texts must be texts and integer columns
    // integers (a real fails); "device_id", "name", "last_seen_time" and
    // "create_time" are required. Failures throw JsonReadError("Device.<column>").
    //
    // "attributes" holds the cached set as JSON text (or an already decoded
    // QVariantMap); an empty text or null gives none. Cached text that cannot be
    // read also gives none, with an error log line, so that the row is not lost.
    static Device fromMap(const QVariantMap& row);

    // "Device{deviceId: ..., name: ..., ...}"; null values print as null.
    QString toString() const;
};
