#pragma once

// The simulated device: its state (SimState) and its answers to the RPC methods and
// plain HTTP endpoints, without any transport. DeviceSimulator (device_simulator.h)
// puts it on HTTP and the push socket. The answers live in one file per family of
// methods (sim_methods.h); replies take the shapes of the reply fixtures in
// tests/data/device.

#include "core/json.h"

#include "record_source.h"
#include "sim_state.h"
#include <nlohmann/json.hpp>

#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace devicesim {

class SimDevice {
public:
    explicit SimDevice(SimDeviceOptions options = {});

    // The clock of the computer; tests may replace it (milliseconds since the epoch).
    void setNowFunction(std::function<std::int64_t()> now) { m_state.now = std::move(now); }
    std::int64_t computerNowMs() const { return m_state.now(); }

    // Identity. A new model rebuilds everything that depends on it (cameras, targets,
    // lights, calibrations, motors, cruise paths); a new id or name keeps the rest.
    const QString& deviceId() const { return m_state.deviceId; }
    const QString& model() const { return m_state.model; }
    const QString& deviceName() const { return m_state.deviceName; }
    void setDeviceId(const QString& id);
    void setModel(const QString& model);
    void setDeviceName(const QString& name) { m_state.deviceName = name; }
    int cameraCount() const;
    bool motorised() const;
    QSize pictureSize() const; // the camera's full picture in pixels

    // Run state on the wire ("0" initialising, "1" measuring, "2" idle, "3" testing,
    // "4" accuracy calibration).
    const QString& status() const { return m_state.status; }
    void setStatus(const QString& status) { m_state.status = status; }
    bool measuring() const { return m_state.status == QLatin1String("1"); }

    // The device clock runs this far ahead of the computer's (negative: behind).
    std::int64_t clockDriftMs() const { return m_state.clockDriftMs; }
    void setClockDriftMs(std::int64_t drift) { m_state.clockDriftMs = drift; }
    std::int64_t deviceNowMs() const { return m_state.deviceNowMs(); }
    const QString& timezone() const { return m_state.timezone; }

    // State as the device holds it (device JSON forms).
    const Json& targets() const { return m_state.targets; }
    void setTargets(const Json& targets); // a JSON array of device target objects
    const Json& sharedAttributes() const { return m_state.shared; }
    const Json& cruisePaths() const { return m_state.cruisePaths; }
    const Json& lights() const { return m_state.lights; }
    const Json& wifi() const { return m_state.wifi; }
    const Json& netConfig() const { return m_state.netConfig; }
    const Json& schedule() const { return m_state.schedule; }
    const Json& scheduleStatus() const { return m_state.scheduleStatus; }
    // Replaces the status the schedule calls report ("measuring" follows the run state).
    void setScheduleStatus(const Json& status) { m_state.scheduleStatus = status; }
    // The schedule calls' reply form, and whether "wake" reports that the device woke.
    void setFlatScheduleReplies(bool flat) { m_state.options.flatScheduleReplies = flat; }
    // When the reference-point result follows "initRefTargets" (none: the event delay;
    // negative: never), and whether factory calibrations fail.
    void setRefPointResultDelayMs(std::optional<int> delayMs) { m_state.options.refPointResultDelayMs = delayMs; }
    void setFactoryCalibrationFails(bool fails) { m_state.options.factoryCalibrationFails = fails; }
    // Pictures of the camera's full size with the targets drawn, or the small stock one.
    void setLargePictures(bool large) { m_state.options.largePictures = large; }
    void setReply720(const QString& mode) { m_state.options.reply720 = mode; }
    void setWakeRefused(bool refused) { m_state.options.wakeRefused = refused; }
    const Json& cloudConfig() const { return m_state.cloudConfig; }
    const Json& calibrations() const { return m_state.calibrations; }
    const Json& isp() const { return m_state.isp; }
    double motorAngle(int motorId) const;
    double motorTarget(int motorId) const;
    const QString& profileSerialNumber() const { return m_state.serialNumber; }
    const QString& profileManufacturer() const { return m_state.manufacturer; }
    bool cloudConnected(int slot) const { return slot == 1 ? m_state.cloud1Connected : m_state.cloud2Connected; }
    void setCloudConnected(int slot, bool connected);

    RecordSource& records() { return m_state.records; }

    // One RPC call. An unknown method answers code "404"; params of the wrong form
    // answer code "400"; a method of the motorised models on a fixed model answers
    // code "501". `reportedId` is the id the identity answers carry (empty: the
    // device's own). Never throws.
    RpcResult call(const QString& method, const Json& params, const QString& reportedId = {});
    // One plain HTTP request ("GET", "/api/attribute") with its JSON body (null when
    // there is none); std::nullopt when the device has no such endpoint. Never throws.
    std::optional<Json> endpoint(
        const QString& httpMethod, const QString& path, const Json& body, const QString& reportedId = {});

    // The plain HTTP endpoints one by one. `reportedId` is the id the identity answers carry.
    Json attributeReply(const QString& reportedId) const;
    Json deviceProfileReply() const;
    Json setDeviceProfile(const Json& body);
    Json cloudConfigReply() const;
    Json setCloudConfig(const Json& body);
    Json cloudStatusReply() const;

    // Pushed frames.
    Json statusFrame() const;
    Json targetsFrame() const;
    Json motorFrame() const;
    Json displacementFrame(std::int64_t tsMs) const; // every measured target; null when none
    Json environmentFrame(std::int64_t tsMs) const;
    Json resourceFrame() const;
    Json pictureFrame(int cameraId) const; // a real 640 by 480 JPEG of a bridge with two marks
    // An event frame as the device pushes it ("CalibrationRequired", "RefPointCalcError").
    Json eventFrame(const QString& eventType, const QString& msg) const;

    // Turns the motors toward their targets for `seconds`; true when one moved.
    bool stepMotors(double seconds);
    bool motorsMoving() const;

    static Json ok(Json data = nullptr);
    static Json failure(const QString& code, const QString& message);

private:
    SimState m_state;
};

} // namespace devicesim
