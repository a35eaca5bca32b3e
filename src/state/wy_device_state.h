#pragma once

#include "model/factory_calibration.h"
#include "model/wy_device_attribute.h"

#include <QCoroTask>
#include <QMap>
#include <QMetaType>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

class WyApiClient;

// The state of the open device's attribute state holder (WyDeviceBloc): the device's
// attribute set, the camera selected on the device page and the factory calibration
// being prepared on it. Immutable once published; compared by value over every field
// (the calibration by its content).
struct WyDeviceState {
    std::optional<WyDeviceAttribute> deviceAttribute {};
    QString deviceId {}; // never changes
    bool isLoading = false;
    // Camera id -> picture path; starts with the sample picture for camera 0.
    QMap<std::int64_t, QString> cameraPicture {};
    QString ipAddress {}; // never changes
    std::int64_t selectedCameraId = 0;
    FactoryCalibration factoryCalibration {};
    bool isFactoryCalibrationMode = false;
    QRectF calibrationRect {}; // 640 by 480 view space
    // Not carried over: every new state has none unless its event sets one.
    std::optional<QString> errorMessage {};

    bool operator==(const WyDeviceState& other) const;

    static constexpr const char* kSamplePicture = "assets/images/sample_image.jpg";

    // The state of a device page that has just opened.
    static WyDeviceState initial(const QString& deviceId, const QString& ipAddress);
    // The calibration of a camera whose attribute set holds none for it.
    static FactoryCalibration defaultCameraCalibration(std::int64_t cameraId);

    // The device model: the attribute set's, or, when that is none or empty, the
    // `data.model` of the device's profile (a failed read is logged as
    // "getDeviceModel-failed: "); empty when no model is found. Never fails.
    QCoro::Task<QString> getDeviceModel(WyApiClient& api) const;
};

Q_DECLARE_METATYPE(WyDeviceState)

// Whether two calibrations hold the same values.
bool sameCalibration(const FactoryCalibration& a, const FactoryCalibration& b);
