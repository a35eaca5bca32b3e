/*
 * Reads an attribute reply and merges the client half into the shared one. Both halves are read
 * first; then a set of changes is filled from the client half and applied to the shared half by
 * copyWith, whose result is stored.
 */
#include "model/device_attributes.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

DeviceAttributes DeviceAttributes::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    DeviceAttributes a;
    a.client = recordjson::requireRecord<DeviceClientAttributes>(r, "client");
    const WyDeviceAttribute shared = recordjson::requireRecord<WyDeviceAttribute>(r, "shared");

    WyDeviceAttribute::Changes merge;
    merge.wyID = a.client.deviceId;
    merge.deviceName = a.client.deviceName;
    merge.model = a.client.model;
    merge.currentFwTitle = a.client.currentFwTitle;
    merge.currentFwVersion = a.client.currentFwVersion;
    // The change is set only when the client sent a list, so an absent list leaves the shared
    // calibrations in place while an empty one replaces them.
    if (a.client.cameraFactoryCalibrations) {
        merge.cameraFactoryCalibrations = *a.client.cameraFactoryCalibrations;
    }
    merge.signalQuality = a.client.signalQuality;
    merge.sim = a.client.sim;
    a.shared = shared.copyWith(merge);
    return a;
}

QString DeviceAttributes::toString() const
{
    return RecordText("DeviceAttributes").add("client", client).add("shared", shared).str();
}
