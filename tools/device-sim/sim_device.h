#pragma once

// The simulated device's own state and its answers to the RPC methods, without any
// transport: DeviceSimulator (device_simulator.h) puts it on HTTP and the push socket.
// Replies take the shapes of the reply fixtures in tests/data/device.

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
    int eventDelayMs = 300; // from a call to the event it causes
};

class SimDevice {
public:
    explicit SimDevice(SimDeviceOptions options = {});

    // The clock of the computer; tests may replace it (milliseconds since the epoch).
    void setNowFunction(std::function<std::int64_t()> now) { m_now = std::move(now); }
    std::int64_t computerNowMs() const { return m_now(); }

    // Identity. A new model rebuilds everything that depends on it (cameras, targets,
    // lights, calibrations, motors, cruise paths); a new id or name keeps the rest.
    const QString& deviceId() const { return m_deviceId; }
    const QString& model() const { return m_model; }
    const QString& deviceName() const { return m_deviceName; }
    void setDeviceId(const QString& id);
    void setModel(const QString& model);
    void setDeviceName(const QString& name) { m_deviceName = name; }
    int cameraCount() const;
    bool motorised() const;
    QSize pictureSize() const; // the camera's full picture in pixels

    // Run state on the wire ("0" initialising, "1" measuring, "2" idle, "3" testing,
    // "4" accuracy calibration).
    const QString& status() const { return m_status; }
    void setStatus(const QString& status) { m_status = status; }
    bool measuring() const { return m_status == QLatin1String("1"); }

    // The device clock runs this far ahead of the computer's (negative: behind).
    std::int64_t clockDriftMs() const { return m_clockDriftMs; }
    void setClockDriftMs(std::int64_t drift) { m_clockDriftMs = drift; }
    std::int64_t deviceNowMs() const { return m_now() + m_clockDriftMs; }
    const QString& timezone() const { return m_timezone; }

    // State as the device holds it (device JSON forms).
    const Json& targets() const { return m_targets; }
    void setTargets(const Json& targets); // a JSON array of device target objects
    const Json& sharedAttributes() const { return m_shared; }
    const Json& cruisePaths() const { return m_cruisePaths; }
    const Json& lights() const { return m_lights; }
    const Json& wifi() const { return m_wifi; }
    const Json& netConfig() const { return m_netConfig; }
    const Json& schedule() const { return m_schedule; }
    const Json& scheduleStatus() const { return m_scheduleStatus; }
    const Json& cloudConfig() const { return m_cloudConfig; }
    const Json& calibrations() const { return m_calibrations; }
    const Json& isp() const { return m_isp; }
    double motorAngle(int motorId) const;
    double motorTarget(int motorId) const;
    const QString& profileSerialNumber() const { return m_serialNumber; }
    const QString& profileManufacturer() const { return m_manufacturer; }
    bool cloudConnected(int slot) const { return slot == 1 ? m_cloud1Connected : m_cloud2Connected; }
    void setCloudConnected(int slot, bool connected);

    RecordSource& records() { return m_records; }

    // One RPC call. An unknown method answers code "404"; params of the wrong form
    // answer code "400"; a method of the motorised models on a fixed model answers
    // code "501". Never throws.
    RpcResult call(const QString& method, const Json& params);

    // The plain HTTP endpoints. `reportedId` is the id the identity answers carry.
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

    // Turns the motors toward their targets for `seconds`; true when one moved.
    bool stepMotors(double seconds);
    bool motorsMoving() const;

    static Json ok(Json data = nullptr);
    static Json failure(const QString& code, const QString& message);

private:
    void rebuildForModel();
    void syncRecordCounts();
    Json targetById(const QString& id) const;
    Json* findTarget(const QString& id);
    Json* findPath(std::int64_t pathId);
    Json* findPoint(Json& path, std::int64_t pointId);
    void detachTargetFromPoints(const QString& id);
    Json deviceTimeInfo() const;
    Json availableCruisePathOptions() const;
    QString nextTargetId() const;

    RpcResult getAttribute(const Json& params) const;
    RpcResult addTarget(const Json& params);
    RpcResult setTarget(const Json& params);
    RpcResult deleteTarget(const Json& params);
    RpcResult setTargetRole(const Json& params);
    RpcResult setDeviceNameCall(const Json& params);
    RpcResult latestPicture(const Json& params) const;
    RpcResult setAttributes(const Json& params);
    RpcResult ispControl(const Json& params);
    RpcResult setNetConfig(const Json& params);
    RpcResult setSysTime(const Json& params);
    RpcResult ntpTimeSync(const Json& params);
    RpcResult setTimeZone(const Json& params);
    RpcResult setWifi(const Json& params);
    RpcResult startMeasurement(const Json& params);
    RpcResult stopMeasure(const Json& params);
    RpcResult setMeasureSchedule(const Json& params);
    RpcResult clearMeasureSchedule();
    RpcResult wyTest(const Json& params);
    RpcResult setInfraRedPwm(const Json& params);
    RpcResult factoryCalibration(const Json& params);
    RpcResult initRefTargets(const Json& params);
    RpcResult setTargetCruisePath(const Json& params);
    RpcResult removeTargetCruisePath(const Json& params);
    RpcResult setCruisePathConfig(const Json& params);
    RpcResult moveMotor(const Json& params);
    RpcResult setZeroPointMotor(const Json& params);
    RpcResult calculateRefTargets720View(const Json& params) const;
    RpcResult scheduleReply() const;

    SimDeviceOptions m_options;
    std::function<std::int64_t()> m_now;
    QString m_deviceId;
    QString m_model;
    QString m_deviceName;
    QString m_status;
    QString m_serialNumber = QStringLiteral("SIM-0001");
    QString m_manufacturer = QStringLiteral("Simulated");
    std::int64_t m_clockDriftMs = 0;
    QString m_timezone = QStringLiteral("Asia/Shanghai");
    Json m_client; // the client half of the attribute reply, identity left out
    Json m_shared; // the attribute set
    Json m_targets; // array of device target objects
    Json m_calibrations; // array, one per camera
    Json m_isp; // array, one per camera
    Json m_lights; // array of {lightNum, dutyCycle}
    Json m_wifi;
    Json m_netConfig;
    Json m_schedule;
    Json m_scheduleStatus;
    Json m_cruisePaths; // array in the "getCruisePaths" form
    Json m_cloudConfig; // {"cloud1": {...}, "cloud2": {...}}
    bool m_cloud1Connected = true;
    bool m_cloud2Connected = false;
    double m_motorAngle[2] = {0, 0};
    double m_motorTarget[2] = {0, 0};
    double m_motorSpeed[2] = {0, 0};
    RecordSource m_records;
};

// A reply fixture of tests/data/device, as built into the simulator ("get_wifi.json").
Json deviceFixture(const QString& fileName);

} // namespace devicesim
