/*
 * Maps the device's report about itself to and from JSON and text. Only the device id is required.
 * Other missing fields become either a default text or an empty optional, and
 * DeviceAttributes::fromJson relies on that difference when it merges this half into the shared
 * set.
 */
#include "model/device_client_attributes.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

DeviceClientAttributes DeviceClientAttributes::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    DeviceClientAttributes a;
    a.deviceId = r.requireString("deviceId");
    // An absent name or model becomes an empty text, so a later write gives "" and not null.
    a.deviceName = r.string("deviceName").value_or(QString());
    a.model = r.string("model").value_or(QString());
    // The same "2" is the member's initial value in the header; keep the two equal, or a default
    // record and one read without the key will differ.
    a.wyDeviceStatus = r.string("wyDeviceStatus").value_or(QStringLiteral("2"));
    a.deviceStatus = r.string("deviceStatus").value_or(QStringLiteral("2"));
    // Stays optional, because the merge treats a missing list and an empty list differently.
    a.cameraFactoryCalibrations = readCalibrationRefs(r, "cameraFactoryCalibrations");
    a.currentFwTitle = r.string("current_fw_title").value_or(QString());
    a.currentFwVersion = r.string("current_fw_version").value_or(QString());
    a.rssi = r.string("rssi");
    // An absent signalQuality or sim stays empty, which lets the merge keep the shared half's
    // value.
    a.signalQuality = r.string("signalQuality");
    a.sim = r.string("sim");
    a.isp = recordjson::optRecords<DeviceClientIsp>(r, "isp");
    return a;
}

Json DeviceClientAttributes::toJson() const
{
    using recordjson::text;
    Json j = Json::object();
    j["deviceId"] = text(deviceId);
    j["deviceName"] = text(deviceName);
    j["model"] = text(model);
    j["wyDeviceStatus"] = text(wyDeviceStatus);
    j["deviceStatus"] = text(deviceStatus);
    if (cameraFactoryCalibrations) {
        j["cameraFactoryCalibrations"] = calibrationRefsJson(*cameraFactoryCalibrations);
    } else {
        j["cameraFactoryCalibrations"] = nullptr;
    }
    j["current_fw_title"] = text(currentFwTitle);
    j["current_fw_version"] = text(currentFwVersion);
    j["rssi"] = recordjson::optText(rssi);
    j["signalQuality"] = recordjson::optText(signalQuality);
    j["sim"] = recordjson::optText(sim);
    // No list is written as null, and an empty list through records(), so the two stay apart.
    j["isp"] = isp ? recordjson::records(*isp) : Json(nullptr);
    return j;
}

QString DeviceClientAttributes::toString() const
{
    return RecordText("DeviceClientAttributes")
        .add("deviceId", deviceId)
        .add("deviceName", deviceName)
        .add("model", model)
        .add("wyDeviceStatus", wyDeviceStatus)
        .add("deviceStatus", deviceStatus)
        .add("cameraFactoryCalibrations", cameraFactoryCalibrations)
        .add("currentFwTitle", currentFwTitle)
        .add("currentFwVersion", currentFwVersion)
        .add("rssi", rssi)
        .add("signalQuality", signalQuality)
        .add("sim", sim)
        .add("isp", isp)
        .str();
}
