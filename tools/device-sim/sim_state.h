#pragma once

// What the simulated device holds, in one place. The method families (sim_*.cpp,
// registered in sim_methods.h) read and change it; SimDevice (sim_device.h) is its
// public face. Everything is kept in the device's own JSON forms (the shapes of the
// reply fixtures in tests/data/device).

#include "core/json.h"

#include "record_source.h"
#include <nlohmann/json.hpp>

#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace devicesim {

// A frame the device pushes as a consequence of a call, `delayMs` after the reply.
struct SimPush {
    Json frame;
    int delayMs = 0;
};

// The outcome of one RPC call.
struct RpcResult {
    Json reply; // the reply body {"code", "msg", "data"?}
    QList<SimPush> pushes; // frames that follow the call
    bool reboot = false; // the device restarts once it has answered
};

struct SimDeviceOptions {
    QString deviceId = QStringLiteral("WYSIM0000001");
    QString model = QStringLiteral("M4R");
    QString deviceName = QStringLiteral("Simulated device");
    QString status = QStringLiteral("1"); // run state on the wire: "0".."4"
    std::uint64_t seed = 1;
    std::int64_t recordsPerTarget = 3600; // stored displacement records of each target
    std::int64_t recordsFirstTs = 1704067200000; // ms of each target's first record, one a second
    int eventDelayMs = 300; // from a call to the event it causes
    // The schedule calls answer in the flat form ({"code", "msg", "schedule", "status"})
    // instead of the nested one ({"code", "msg", "data": {"schedule", "status"}}).
    bool flatScheduleReplies = false;
    // "wake" answers that the device did not wake ({"success": false}).
    bool wakeRefused = false;
    // The reference-point result of "initRefTargets" follows this many ms after the call
    // (eventDelayMs when none); a negative value withholds it.
    std::optional<int> refPointResultDelayMs {};
    // "wyFactoryCalibration" reports a failed calibration (`status` false) and changes
    // nothing.
    bool factoryCalibrationFails = false;
    // Cameras send pictures of their full size with a mark drawn at every target's ROI,
    // instead of the small stock picture.
    bool largePictures = false;
    // The answer of "wyCalculateRefTargets720View": "200" or "0" (accepted), "500"
    // (refused with the message "busy") or "numeric" (accepted with the number 200 as code).
    QString reply720 = QStringLiteral("200");
};

struct SimState {
    explicit SimState(SimDeviceOptions options);

    // The number of cameras, the motors and the lights follow the model.
    int cameraCount() const;
    QSize pictureSize() const; // the camera's full picture in pixels
    bool motorised() const;
    // A new model rebuilds everything that depends on it (cameras, targets, lights,
    // calibrations, motors, cruise paths).
    void setModel(const QString& newModel);

    std::int64_t deviceNowMs() const { return now() + clockDriftMs; }

    // The target of this id in `targets`; null when there is none.
    Json* findTarget(const QString& id);
    const Json* findTarget(const QString& id) const;
    // Every target holds stored records (RecordSource) from the moment it exists.
    void syncRecordCounts();

    SimDeviceOptions options;
    std::function<std::int64_t()> now; // the computer's clock, milliseconds since the epoch

    // Identity and run state ("0" initialising, "1" measuring, "2" idle, "3" testing,
    // "4" accuracy calibration).
    QString deviceId;
    QString model;
    QString deviceName;
    QString status;
    QString serialNumber = QStringLiteral("SIM-0001");
    QString manufacturer = QStringLiteral("Simulated");

    // Clock: the device's runs this far ahead of the computer's (negative: behind).
    std::int64_t clockDriftMs = 0;
    QString timezone = QStringLiteral("Asia/Shanghai");

    // Attributes and settings.
    Json client; // the client half of the attribute reply, identity left out
    Json shared; // the attribute set
    Json calibrations; // array, one per camera
    Json isp; // array, one per camera
    Json lights; // array of {lightNum, dutyCycle}
    Json cloudConfig; // {"cloud1": {...}, "cloud2": {...}}
    bool cloud1Connected = true;
    bool cloud2Connected = false;

    // Targets: array of device target objects.
    Json targets;

    // Network and Wi-Fi.
    Json wifi;
    Json netConfig;

    // Measurement schedule.
    Json schedule;
    Json scheduleStatus;

    // Cruise paths (the "getCruisePaths" form) and the two motors (index 0: motor 1).
    Json cruisePaths;
    double motorAngle[2] = {0, 0};
    double motorTarget[2] = {0, 0};
    double motorSpeed[2] = {0, 0};

    RecordSource records;

private:
    void rebuildForModel();
};

// A reply fixture of tests/data/device, as built into the simulator ("get_wifi.json").
Json deviceFixture(const QString& fileName);

} // namespace devicesim
