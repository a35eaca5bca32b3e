#pragma once

#include "core/json.h"
#include "model/factory_calibration.h"
#include "model/filter.h"
#include "model/nullable.h"
#include "model/thermostat.h"
#include "model/wy_device_status.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The attribute set of a device: identity, measuring and reporting settings, run
// state and per-camera factory calibrations. The fields are in the order of the
// writer's keys and of the text form; each bears the name of its JSON key except
// currentFwTitle ("current_fw_title") and currentFwVersion ("current_fw_version").
// The initial values are the defaults of a missing or null key.
struct WyDeviceAttribute {
    QString model {};
    QString wyID {};
    QString deviceName {};
    QString ccid {};
    bool indicatorLight = true;
    QString currentFwTitle {};
    QString currentFwVersion {};
    std::int64_t captureNum = 3;
    std::int64_t irAutoMax = 5000;
    std::int64_t irAutoMin = 200;
    bool irAuto = true;
    bool ae = true;
    bool irAutoMute = true;
    std::int64_t reportEnvStatusInterval = 900;
    bool sigmaXDirection = false;
    bool sigmaYDirection = false;
    bool stableSample = false;
    bool uploadTailorData = false;
    bool observeDisp = true;
    std::int64_t observeDispInterval = 0;
    std::int64_t wyBrightnessThr = 225;
    bool showCameraId = true;
    bool showROI = false;
    bool showTs = true;
    bool batteryCharge = true;
    bool batteryLoadCutoff = false;
    WyDeviceStatus wyDeviceStatus = WyDeviceStatus::idle;
    double wyMaxSampleFreq = 1.0;
    QString wyMCUFirmwareV = QStringLiteral("0.0.0");
    QString signalQuality {};
    QString sim {};
    Filter filter {};
    std::int64_t wyReportSelfAdaptiveInterval = 60;
    std::int64_t rotationWaitTime = 10;
    std::int64_t cruisePointMeasureTime = 10;
    std::int64_t pwm = 2000;
    // Nothing only after copyWith clears it; a read gives a list.
    std::optional<QList<FactoryCalibrationRef>> cameraFactoryCalibrations = QList<FactoryCalibrationRef>();
    std::optional<QString> ntpServer {};
    std::optional<Thermostat> thermostat {};
    std::int64_t motorVelocity = 5;

    // By value, except that calibrations compare by identity: two sets read
    // separately are equal only while their calibration lists are empty.
    bool operator==(const WyDeviceAttribute&) const = default;

    // Fails with JsonReadError on a value of the wrong JSON type (the key path
    // names the innermost record and key); missing or null keys take defaults.
    static WyDeviceAttribute fromJson(const Json& json, const std::string& path = "WyDeviceAttribute");
    // 40 keys in field order; the three nullable fields are left out when null.
    Json toJson() const;
    QString toString() const;

    // A text gives its member (any unlisted text idle); any other value gives idle.
    static WyDeviceStatus parseDeviceStatus(const Json& value);

    // Changes of copyWith. A change left out, or nullopt, keeps the current value;
    // for the three nullable fields an explicit null (`explicitNull`) clears it.
    struct Changes {
        std::optional<QString> model {};
        std::optional<QString> wyID {};
        std::optional<QString> deviceName {};
        std::optional<QString> ccid {};
        std::optional<bool> indicatorLight {};
        std::optional<QString> currentFwTitle {};
        std::optional<QString> currentFwVersion {};
        std::optional<std::int64_t> captureNum {};
        std::optional<std::int64_t> irAutoMax {};
        std::optional<std::int64_t> irAutoMin {};
        std::optional<bool> irAuto {};
        std::optional<bool> ae {};
        std::optional<bool> irAutoMute {};
        std::optional<std::int64_t> reportEnvStatusInterval {};
        std::optional<bool> sigmaXDirection {};
        std::optional<bool> sigmaYDirection {};
        std::optional<bool> stableSample {};
        std::optional<bool> uploadTailorData {};
        std::optional<bool> observeDisp {};
        std::optional<std::int64_t> observeDispInterval {};
        std::optional<std::int64_t> wyBrightnessThr {};
        std::optional<bool> showCameraId {};
        std::optional<bool> showROI {};
        std::optional<bool> showTs {};
        std::optional<bool> batteryCharge {};
        std::optional<bool> batteryLoadCutoff {};
        std::optional<WyDeviceStatus> wyDeviceStatus {};
        std::optional<double> wyMaxSampleFreq {};
        std::optional<QString> wyMCUFirmwareV {};
        std::optional<QString> signalQuality {};
        std::optional<QString> sim {};
        std::optional<Filter> filter {};
        std::optional<std::int64_t> wyReportSelfAdaptiveInterval {};
        std::optional<std::int64_t> rotationWaitTime {};
        std::optional<std::int64_t> cruisePointMeasureTime {};
        std::optional<std::int64_t> pwm {};
        Nullable<QList<FactoryCalibrationRef>> cameraFactoryCalibrations {};
        Nullable<QString> ntpServer {};
        Nullable<Thermostat> thermostat {};
        std::optional<std::int64_t> motorVelocity {};
    };
    WyDeviceAttribute copyWith(const Changes& changes) const;
};
