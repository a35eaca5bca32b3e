#pragma once

#include "core/json.h"
#include "model/device_client_isp.h"
#include "model/factory_calibration.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>

// The "client" half of a "getAttribute" reply: what the device reports about
// itself. Fields in writer order; currentFwTitle and currentFwVersion have the keys
// "current_fw_title" and "current_fw_version".
struct DeviceClientAttributes {
    QString deviceId {}; // required
    QString deviceName {};
    QString model {};
    QString wyDeviceStatus = QStringLiteral("2"); // a WyDeviceStatus wire text, kept as text
    QString deviceStatus = QStringLiteral("2");
    std::optional<QList<FactoryCalibrationRef>> cameraFactoryCalibrations {};
    QString currentFwTitle {};
    QString currentFwVersion {};
    std::optional<QString> rssi {};
    std::optional<QString> signalQuality {};
    std::optional<QString> sim {};
    std::optional<QList<DeviceClientIsp>> isp {};

    // By value; calibrations compare by identity.
    bool operator==(const DeviceClientAttributes&) const = default;

    static DeviceClientAttributes fromJson(const Json& json, const std::string& path = "DeviceClientAttributes");
    // All twelve keys, nulls included.
    Json toJson() const;
    QString toString() const;
};
