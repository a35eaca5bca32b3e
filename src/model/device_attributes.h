#pragma once

#include "core/json.h"
#include "model/device_client_attributes.h"
#include "model/wy_device_attribute.h"

#include <QString>

#include <string>

// The data of a "getAttribute" reply: the device's own report ("client") and its
// attribute set ("shared"). After the read, `shared` is the complete set, with the
// identity of the client half merged in.
struct DeviceAttributes {
    DeviceClientAttributes client {};
    WyDeviceAttribute shared {};

    bool operator==(const DeviceAttributes&) const = default;

    // Both halves required JSON objects. The merge: wyID, deviceName, model and the
    // firmware title and version always come from the client half; calibrations
    // from the client half when it has a list (an empty one too); signalQuality and
    // sim from the client half when it has them; everything else, the status
    // included, from the shared half.
    static DeviceAttributes fromJson(const Json& json, const std::string& path = "DeviceAttributes");
    QString toString() const;
};
