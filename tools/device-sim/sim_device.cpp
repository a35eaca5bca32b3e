#include "sim_device.h"

#include "model/device_spec.h"
#include "model/measure_schedule.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace devicesim {

namespace {

std::string str(const QString& text)
{
    return text.toStdString();
}

QString textOf(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Params of the wrong form end the call with code "400".
class BadParams : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const Json& requireObject(const Json& params)
{
    if (!params.is_object()) {
        throw BadParams("params must be an object");
    }
    return params;
}

const Json& requireKey(const Json& params, const char* key)
{
    requireObject(params);
    auto it = params.find(key);
    if (it == params.end() || it->is_null()) {
        throw BadParams(std::string("missing ") + key);
    }
    return *it;
}

QString requireText(const Json& params, const char* key)
{
    const Json& v = requireKey(params, key);
    if (!v.is_string()) {
        throw BadParams(std::string(key) + " must be text");
    }
    return textOf(v);
}

std::int64_t requireInt(const Json& params, const char* key)
{
    const Json& v = requireKey(params, key);
    if (!v.is_number_integer()) {
        throw BadParams(std::string(key) + " must be an integer");
    }
    return v.get<std::int64_t>();
}

double requireNumber(const Json& params, const char* key)
{
    const Json& v = requireKey(params, key);
    if (!v.is_number()) {
        throw BadParams(std::string(key) + " must be a number");
    }
    return v.get<double>();
}

const Json& requireArray(const Json& params, const char* key)
{
    const Json& v = requireKey(params, key);
    if (!v.is_array()) {
        throw BadParams(std::string(key) + " must be a list");
    }
    return v;
}

// A smooth deterministic wobble with a little noise: the displacement of one target.
double noise(std::uint64_t seed, std::uint64_t a, std::uint64_t b)
{
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ULL ^ (a + 0x632BE59BD9B4E019ULL) * 0xBF58476D1CE4E5B9ULL ^ b;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 29;
    return static_cast<double>(x % 2001) / 1000.0 - 1.0; // [-1, 1]
}

double round3(double v)
{
    return std::round(v * 1000.0) / 1000.0;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

Json deviceFixture(const QString& fileName)
{
    QFile file(QStringLiteral(":/device-sim/fixtures/") + fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("device-sim: missing built-in fixture " + fileName.toStdString());
    }
    return Json::parse(file.readAll().toStdString());
}

SimDevice::SimDevice(SimDeviceOptions options)
    : m_options(std::move(options))
    , m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_deviceId(m_options.deviceId)
    , m_model(m_options.model.toUpper())
    , m_deviceName(m_options.deviceName)
    , m_status(m_options.status)
    , m_records(RecordSource::Options {m_options.seed, 1704067200000, 1000})
{
    const Json attributes = deviceFixture(QStringLiteral("get_attribute.json"))["data"];
    m_client = attributes["client"];
    m_shared = attributes["shared"];
    m_wifi = deviceFixture(QStringLiteral("get_wifi.json"))["data"];
    m_wifi["config"]["wlan1"]["ssid"] = str(m_deviceId);
    m_netConfig = deviceFixture(QStringLiteral("get_net_config.json"))["data"]["config"];
    const Json schedule = deviceFixture(QStringLiteral("get_measure_schedule.json"))["data"];
    m_schedule = schedule["schedule"];
    m_scheduleStatus = schedule["status"];
    m_scheduleStatus["timezone"] = str(m_timezone);
    m_cloudConfig = Json::object();
    m_cloudConfig["cloud1"]
        = Json {{"platform_connect", "Tarvelin"}, {"enabled", true}, {"host", "127.0.0.1"}, {"port", 1883},
            {"client_id", str(m_deviceId)}, {"username", "device"}, {"password", "sim-mqtt-pass"}, {"qos", 1}};
    m_cloudConfig["cloud2"]
        = Json {{"platform_connect", "StdMqtt"}, {"enabled", false}, {"host", "127.0.0.1"}, {"port", 1883}};
    rebuildForModel();
}

int SimDevice::cameraCount() const
{
    return DeviceSpec::getCameraCount(m_model);
}

bool SimDevice::motorised() const
{
    return DeviceSpec::checkRotatable(m_model);
}

QSize SimDevice::pictureSize() const
{
    static const QStringList eightMegapixel
        = {QStringLiteral("M4R8Q"), QStringLiteral("M4F8Q"), QStringLiteral("J4R8Q")};
    return eightMegapixel.contains(m_model) ? QSize(2560, 1440) : QSize(3840, 2160);
}

void SimDevice::setDeviceId(const QString& id)
{
    m_deviceId = id;
}

void SimDevice::setModel(const QString& model)
{
    m_model = model.toUpper();
    rebuildForModel();
}

void SimDevice::rebuildForModel()
{
    const int cameras = cameraCount();
    const Json fixtureCalibrations
        = deviceFixture(QStringLiteral("get_attribute.json"))["data"]["client"]["cameraFactoryCalibrations"];
    const Json fixtureIsp = deviceFixture(QStringLiteral("get_attribute.json"))["data"]["client"]["isp"];
    m_calibrations = Json::array();
    m_isp = Json::array();
    for (int c = 0; c < cameras; ++c) {
        m_calibrations.push_back(fixtureCalibrations[static_cast<std::size_t>(c % 2)]);
        m_calibrations.back()["cameraId"] = c;
        m_isp.push_back(fixtureIsp[static_cast<std::size_t>(c % 2)]);
        m_isp.back()["cameraId"] = c;
    }

    m_lights = Json::array();
    for (int n = 0; n < DeviceSpec::getLightCount(m_model); ++n) {
        m_lights.push_back(Json {{"lightNum", n}, {"dutyCycle", 2000}});
    }

    // Two targets per camera, in the device's own form.
    const Json fixtureTarget = deviceFixture(QStringLiteral("get_targets.json"))["data"]["targets"][0];
    m_targets = Json::array();
    int index = 0;
    for (int c = 0; c < cameras; ++c) {
        for (int k = 0; k < 2; ++k) {
            ++index;
            Json t = fixtureTarget;
            t["targetId"] = "T" + str(twoDigits(index));
            t["name"] = "Target " + std::to_string(index);
            t["cameraId"] = c;
            t["roi"] = Json {{"x", 900 + k * 1200}, {"y", 800 + c * 200}, {"width", 300}, {"height", 300},
                {"factorX", 1}, {"factorY", 1}};
            t["refPoint"] = Json {{"x", 1050.0 + k * 1200}, {"y", 950.0 + c * 200}, {"r", 30.0}};
            t["linkId"] = nullptr;
            t["role"] = k == 0 ? "MP" : "RP";
            m_targets.push_back(t);
        }
    }

    m_motorAngle[0] = m_motorAngle[1] = 0;
    m_motorTarget[0] = m_motorTarget[1] = 0;
    m_cruisePaths = Json::array();
    if (motorised()) {
        m_cruisePaths = deviceFixture(QStringLiteral("get_cruise_paths.json"))["data"];
        for (Json& path : m_cruisePaths) {
            for (Json& point : path["cruisePoints"]) {
                point["targets"] = Json::array();
                point["basePointTarget"] = nullptr;
                point["transitionTarget"] = nullptr;
            }
        }
        // Path 1: the first target at point 0, the second at point 1.
        Json& points = m_cruisePaths[0]["cruisePoints"];
        for (std::size_t i = 0; i < m_targets.size() && i < points.size(); ++i) {
            points[i]["targets"].push_back(m_targets[i]["targetId"]);
            m_targets[i]["cruisingPath"] = 1;
            m_targets[i]["cruisingPoint"] = points[i]["id"];
        }
        points[0]["basePointTarget"] = m_targets[0]["targetId"];
    }
    syncRecordCounts();
}

void SimDevice::setTargets(const Json& targets)
{
    m_targets = targets.is_array() ? targets : Json::array();
    syncRecordCounts();
}

void SimDevice::syncRecordCounts()
{
    for (const Json& t : m_targets) {
        const std::string id = t.value("targetId", std::string());
        if (!id.empty() && m_records.recordCount(id) == 0) {
            m_records.setRecordCount(id, m_options.recordsPerTarget);
        }
    }
}

double SimDevice::motorAngle(int motorId) const
{
    return (motorId == 1 || motorId == 2) ? m_motorAngle[motorId - 1] : 0.0;
}

double SimDevice::motorTarget(int motorId) const
{
    return (motorId == 1 || motorId == 2) ? m_motorTarget[motorId - 1] : 0.0;
}

void SimDevice::setCloudConnected(int slot, bool connected)
{
    (slot == 1 ? m_cloud1Connected : m_cloud2Connected) = connected;
}

Json SimDevice::ok(Json data)
{
    Json reply = Json {{"code", "200"}, {"msg", "success"}};
    if (!data.is_null()) {
        reply["data"] = std::move(data);
    }
    return reply;
}

Json SimDevice::failure(const QString& code, const QString& message)
{
    return Json {{"code", str(code)}, {"msg", str(message)}, {"data", nullptr}};
}

Json* SimDevice::findTarget(const QString& id)
{
    for (Json& t : m_targets) {
        if (textOf(t.value("targetId", Json())) == id) {
            return &t;
        }
    }
    return nullptr;
}

Json SimDevice::targetById(const QString& id) const
{
    for (const Json& t : m_targets) {
        if (textOf(t.value("targetId", Json())) == id) {
            return t;
        }
    }
    return nullptr;
}

QString SimDevice::nextTargetId() const
{
    for (std::size_t n = m_targets.size() + 1;; ++n) {
        const QString id = QString::number(n);
        if (targetById(id).is_null()) {
            return id;
        }
    }
}

RpcResult SimDevice::call(const QString& method, const Json& params)
{
    static const QStringList motorMethods = {QStringLiteral("setTargetRole"), QStringLiteral("setTargetCruisePath"),
        QStringLiteral("removeTargetCruisePath"), QStringLiteral("getCruisePaths"),
        QStringLiteral("getAvailableCruisePathOptions"), QStringLiteral("setCruisePathConfig"),
        QStringLiteral("wyMoveMotor"), QStringLiteral("getMotorAngle"), QStringLiteral("rebootMotor"),
        QStringLiteral("wySetZeroPointMotor"), QStringLiteral("wyCalculateRefTargets720View")};
    try {
        if (motorMethods.contains(method) && !motorised()) {
            return {failure(QStringLiteral("501"), QStringLiteral("not supported by model ") + m_model), {}, false};
        }
        if (method == QLatin1String("getAttribute")) {
            return getAttribute(params);
        }
        if (method == QLatin1String("getTargets")) {
            return {ok(Json {{"targets", m_targets}}), {}, false};
        }
        if (method == QLatin1String("addTarget")) {
            return addTarget(params);
        }
        if (method == QLatin1String("setTarget")) {
            return setTarget(params);
        }
        if (method == QLatin1String("deleteTarget")) {
            return deleteTarget(params);
        }
        if (method == QLatin1String("setTargetRole")) {
            return setTargetRole(params);
        }
        if (method == QLatin1String("setDeviceName")) {
            return setDeviceNameCall(params);
        }
        if (method == QLatin1String("wyGetLatestPicture")) {
            return latestPicture(params);
        }
        if (method == QLatin1String("wySetAttributes")) {
            return setAttributes(params);
        }
        if (method == QLatin1String("ispCtl")) {
            return ispControl(params);
        }
        if (method == QLatin1String("getNetConfig")) {
            return {ok(Json {{"config", m_netConfig}}), {}, false};
        }
        if (method == QLatin1String("setNetConfig")) {
            return setNetConfig(params);
        }
        if (method == QLatin1String("getSysTime")) {
            return {ok(deviceTimeInfo()), {}, false};
        }
        if (method == QLatin1String("setSysTime")) {
            return setSysTime(params);
        }
        if (method == QLatin1String("ntpTimeSync")) {
            return ntpTimeSync(params);
        }
        if (method == QLatin1String("setTimeZone")) {
            return setTimeZone(params);
        }
        if (method == QLatin1String("getAvailableTimezones")) {
            return {deviceFixture(QStringLiteral("get_available_timezones.json")), {}, false};
        }
        if (method == QLatin1String("getWifi")) {
            return {ok(m_wifi), {}, false};
        }
        if (method == QLatin1String("setWifi")) {
            return setWifi(params);
        }
        if (method == QLatin1String("startMeasurement")) {
            return startMeasurement(params);
        }
        if (method == QLatin1String("wyStopMeasure")) {
            return stopMeasure(params);
        }
        if (method == QLatin1String("getMeasureSchedule")) {
            return scheduleReply();
        }
        if (method == QLatin1String("setMeasureSchedule")) {
            return setMeasureSchedule(params);
        }
        if (method == QLatin1String("clearMeasureSchedule")) {
            return clearMeasureSchedule();
        }
        if (method == QLatin1String("wake")) {
            return {ok(Json {{"success", true}}), {}, false};
        }
        if (method == QLatin1String("shutdown")) {
            requireInt(params, "duration");
            return {ok(), {}, false};
        }
        if (method == QLatin1String("reboot") || method == QLatin1String("wyReboot")) {
            return {ok(), {}, true};
        }
        if (method == QLatin1String("wyTest")) {
            return wyTest(params);
        }
        if (method == QLatin1String("getInfraRedPWM")) {
            return {ok(Json {{"lights", m_lights}}), {}, false};
        }
        if (method == QLatin1String("setInfraRedPWM")) {
            return setInfraRedPwm(params);
        }
        if (method == QLatin1String("wyFactoryCalibration")) {
            return factoryCalibration(params);
        }
        if (method == QLatin1String("initRefTargets")) {
            return initRefTargets(params);
        }
        if (method == QLatin1String("getCruisePaths")) {
            return {ok(m_cruisePaths), {}, false};
        }
        if (method == QLatin1String("getAvailableCruisePathOptions")) {
            return {ok(availableCruisePathOptions()), {}, false};
        }
        if (method == QLatin1String("setTargetCruisePath")) {
            return setTargetCruisePath(params);
        }
        if (method == QLatin1String("removeTargetCruisePath")) {
            return removeTargetCruisePath(params);
        }
        if (method == QLatin1String("setCruisePathConfig")) {
            return setCruisePathConfig(params);
        }
        if (method == QLatin1String("wyMoveMotor")) {
            return moveMotor(params);
        }
        if (method == QLatin1String("getMotorAngle")) {
            return {ok(Json {{"motorId1Angle", m_motorAngle[0]}, {"motorId2Angle", m_motorAngle[1]}}), {}, false};
        }
        if (method == QLatin1String("rebootMotor")) {
            return {Json {{"code", "200"}, {"msg", "motor rebooted"}}, {}, false};
        }
        if (method == QLatin1String("wySetZeroPointMotor")) {
            return setZeroPointMotor(params);
        }
        if (method == QLatin1String("wyCalculateRefTargets720View")) {
            return calculateRefTargets720View(params);
        }
    } catch (const BadParams& e) {
        return {failure(QStringLiteral("400"), QString::fromStdString(e.what())), {}, false};
    } catch (const std::exception& e) {
        return {failure(QStringLiteral("400"), QString::fromStdString(e.what())), {}, false};
    }
    return {failure(QStringLiteral("404"), QStringLiteral("unknown method: ") + method), {}, false};
}

// ---- attributes and identity -------------------------------------------------------

Json SimDevice::attributeReply(const QString& reportedId) const
{
    Json client = m_client;
    client["deviceId"] = str(reportedId);
    client["deviceName"] = str(m_deviceName);
    client["model"] = str(m_model);
    client["wyDeviceStatus"] = str(m_status);
    client["cameraFactoryCalibrations"] = m_calibrations;
    client["isp"] = m_isp;
    Json shared = m_shared;
    shared["model"] = str(m_model);
    shared["wyID"] = str(reportedId);
    shared["deviceName"] = str(m_deviceName);
    shared["wyDeviceStatus"] = str(m_status);
    return ok(Json {{"client", client}, {"shared", shared}});
}

RpcResult SimDevice::getAttribute(const Json& params) const
{
    if (params.is_object() && params.contains("keys")) {
        const Json& keys = requireArray(params, "keys");
        Json client = Json::object();
        const Json all = attributeReply(m_deviceId)["data"]["client"];
        for (const Json& key : keys) {
            if (key.is_string() && all.contains(key.get<std::string>())) {
                client[key.get<std::string>()] = all[key.get<std::string>()];
            }
        }
        return {ok(Json {{"client", client}}), {}, false};
    }
    return {attributeReply(m_deviceId), {}, false};
}

RpcResult SimDevice::setAttributes(const Json& params)
{
    for (auto it = requireObject(params).begin(); it != params.end(); ++it) {
        m_shared[it.key()] = it.value();
    }
    return {Json {{"code", "200"}, {"msg", "success"}}, {}, false};
}

RpcResult SimDevice::setDeviceNameCall(const Json& params)
{
    m_deviceName = requireText(params, "deviceName");
    return {ok(), {}, false};
}

Json SimDevice::deviceProfileReply() const
{
    return ok(
        Json {{"model", str(m_model)}, {"serialNumber", str(m_serialNumber)}, {"manufacturer", str(m_manufacturer)}});
}

Json SimDevice::setDeviceProfile(const Json& body)
{
    if (!body.is_object() || !body.value("model", Json()).is_string()) {
        return failure(QStringLiteral("400"), QStringLiteral("model must be text"));
    }
    m_serialNumber = textOf(body.value("serialNumber", Json(str(m_serialNumber))));
    m_manufacturer = textOf(body.value("manufacturer", Json(str(m_manufacturer))));
    setModel(textOf(body["model"]));
    return ok();
}

Json SimDevice::cloudConfigReply() const
{
    return ok(m_cloudConfig);
}

Json SimDevice::setCloudConfig(const Json& body)
{
    if (!body.is_object() || !body.value("cloud1", Json()).is_object() || !body.value("cloud2", Json()).is_object()) {
        return failure(QStringLiteral("400"), QStringLiteral("cloud1 and cloud2 must be objects"));
    }
    m_cloudConfig = Json {{"cloud1", body["cloud1"]}, {"cloud2", body["cloud2"]}};
    m_cloud1Connected = body["cloud1"].value("enabled", false) == true;
    m_cloud2Connected = body["cloud2"].value("enabled", false) == true;
    return ok();
}

Json SimDevice::cloudStatusReply() const
{
    return ok(Json {{"cloud1", m_cloud1Connected}, {"cloud2", m_cloud2Connected}});
}

// ---- targets -----------------------------------------------------------------------

RpcResult SimDevice::addTarget(const Json& params)
{
    Json target = requireObject(params);
    QString id = textOf(target.value("targetId", Json()));
    if (target.contains("targetId") && !target["targetId"].is_string() && !target["targetId"].is_null()) {
        throw BadParams("targetId must be text");
    }
    if (id.trimmed().isEmpty()) {
        id = nextTargetId();
    } else if (findTarget(id)) {
        return {failure(QStringLiteral("409"), QStringLiteral("target already exists: ") + id), {}, false};
    }
    const std::int64_t camera = target.value("cameraId", Json(0)).is_number_integer()
        ? target.value("cameraId", Json(0)).get<std::int64_t>()
        : -1;
    if (camera < 0 || camera >= cameraCount()) {
        return {failure(QStringLiteral("400"), QStringLiteral("no such camera")), {}, false};
    }
    target["targetId"] = str(id);
    m_targets.push_back(target);
    syncRecordCounts();
    return {ok(Json {{"targetId", str(id)}}), {{targetsFrame(), 0}}, false};
}

RpcResult SimDevice::setTarget(const Json& params)
{
    const Json& list = requireArray(params, "targets");
    for (const Json& t : list) {
        if (!t.is_object() || !t.value("targetId", Json()).is_string()) {
            throw BadParams("every target needs a text targetId");
        }
    }
    // The list replaces the device's targets; the points of the cruise paths follow.
    m_targets = list;
    for (Json& path : m_cruisePaths) {
        for (Json& point : path["cruisePoints"]) {
            Json kept = Json::array();
            for (const Json& id : point["targets"]) {
                if (findTarget(textOf(id))) {
                    kept.push_back(id);
                }
            }
            point["targets"] = kept;
        }
    }
    syncRecordCounts();
    return {ok(), {{targetsFrame(), 0}}, false};
}

RpcResult SimDevice::deleteTarget(const Json& params)
{
    const Json& ids = requireArray(params, "targetIds");
    for (const Json& id : ids) {
        const QString text = textOf(id);
        detachTargetFromPoints(text);
        for (auto it = m_targets.begin(); it != m_targets.end(); ++it) {
            if (textOf(it->value("targetId", Json())) == text) {
                m_targets.erase(it);
                break;
            }
        }
    }
    return {ok(), {{targetsFrame(), 0}}, false};
}

RpcResult SimDevice::setTargetRole(const Json& params)
{
    const Json& list = requireArray(params, "targets");
    for (const Json& item : list) {
        const QString id = requireText(item, "targetId");
        Json* target = findTarget(id);
        if (!target) {
            return {failure(QStringLiteral("404"), QStringLiteral("no such target: ") + id), {}, false};
        }
        (*target)["role"] = item.value("role", Json("MP"));
        (*target)["linkId"] = item.value("linkId", Json());
    }
    return {ok(), {{targetsFrame(), 0}}, false};
}

RpcResult SimDevice::latestPicture(const Json& params) const
{
    const std::int64_t camera = requireInt(params, "cameraId");
    if (camera < 0 || camera >= cameraCount()) {
        return {failure(QStringLiteral("400"), QStringLiteral("no such camera")), {}, false};
    }
    return {ok(), {{pictureFrame(static_cast<int>(camera)), 150}}, false};
}

RpcResult SimDevice::wyTest(const Json& params)
{
    requireArray(params, "cameraTargets");
    return {ok(), {}, false};
}

RpcResult SimDevice::initRefTargets(const Json& params)
{
    const Json& list = requireArray(params, "targets");
    Json succeeded = Json::array();
    QStringList failed;
    for (const Json& item : list) {
        const QString id = textOf(item.value("targetId", Json()));
        Json* target = findTarget(id);
        if (!target) {
            failed << id;
            continue;
        }
        const Json roi = (*target)["roi"];
        const double cx = roi.value("x", 0.0) + roi.value("width", 0.0) / 2;
        const double cy = roi.value("y", 0.0) + roi.value("height", 0.0) / 2;
        (*target)["refPoint"] = Json {{"x", cx}, {"y", cy}, {"r", 30.0}};
        (*target)["initTs"] = deviceNowMs();
        succeeded.push_back(Json {{"target_id", str(id)}});
    }
    RpcResult result {ok(), {}, false};
    const std::int64_t ts = deviceNowMs();
    result.pushes.push_back({Json {{"Event",
                                 Json {{"eventType", "TargetCalcRefPointResult"}, {"ts", ts},
                                     {"data", Json {{"successfulTargets", succeeded}}}}}},
        m_options.eventDelayMs});
    if (!failed.isEmpty()) {
        result.pushes.push_back(
            {Json {{"Event",
                 Json {{"eventType", "RefPointCalcError"}, {"ts", ts},
                     {"msg", str(QStringLiteral("unknown targets: ") + failed.join(QLatin1Char(',')))},
                     {"data", Json::object()}}}},
                m_options.eventDelayMs});
    }
    return result;
}

RpcResult SimDevice::factoryCalibration(const Json& params)
{
    const std::int64_t camera = requireInt(params, "cameraId");
    if (camera < 0 || camera >= cameraCount()) {
        return {failure(QStringLiteral("400"), QStringLiteral("no such camera")), {}, false};
    }
    Json& cal = m_calibrations[static_cast<std::size_t>(camera)];
    for (const char* key : {"targetModel", "actualMeasureDistance", "roi", "focalLength"}) {
        if (params.contains(key) && !params[key].is_null()) {
            cal[key] = params[key];
        }
    }
    const Json roi = cal["roi"];
    const double x = roi.value("x", 0.0);
    const double y = roi.value("y", 0.0) + roi.value("height", 0.0) / 2;
    const double w = roi.value("width", 0.0);
    cal["isCalibrated"] = true;
    cal["ts"] = deviceNowMs();
    cal["pixelPosition"] = Json {{"x1", x + w * 0.2}, {"y1", y}, {"r1", 18.5}, {"x2", x + w * 0.5}, {"y2", y},
        {"r2", 18.5}, {"x3", x + w * 0.8}, {"y3", y}, {"r3", 18.5}};
    RpcResult result {ok(), {}, false};
    const std::int64_t ts = deviceNowMs();
    result.pushes.push_back(
        {Json {{"Event",
             Json {{"eventType", "FactoryCalibration"}, {"ts", ts}, {"msg", "done"},
                 {"data", Json {{"camera", camera}, {"status", true}, {"accuracy", 0.02}, {"error", nullptr}}}}}},
            m_options.eventDelayMs});
    result.pushes.push_back(
        {Json {{"Attributes", Json {{"accuracyCalibrated", true}, {"cameraId", camera}}}}, m_options.eventDelayMs});
    return result;
}

// ---- settings ----------------------------------------------------------------------

RpcResult SimDevice::ispControl(const Json& params)
{
    if (requireText(params, "action") != QLatin1String("setConfig")) {
        throw BadParams("unknown action");
    }
    for (const Json& item : requireArray(params, "isp")) {
        const std::int64_t camera = requireInt(item, "cameraId");
        if (camera < 0 || camera >= cameraCount()) {
            return {failure(QStringLiteral("400"), QStringLiteral("no such camera")), {}, false};
        }
        Json& entry = m_isp[static_cast<std::size_t>(camera)];
        entry["expTime"] = requireInt(item, "expTime");
        entry["gain"] = requireInt(item, "gain");
    }
    return {ok(), {}, false};
}

RpcResult SimDevice::setNetConfig(const Json& params)
{
    const QString mode = requireText(params, "mode");
    if (mode != QLatin1String("dhcp") && mode != QLatin1String("static")) {
        throw BadParams("mode must be dhcp or static");
    }
    for (const char* key : {"interface", "mode", "address", "netmask", "gateway", "dns1", "dns2"}) {
        if (params.contains(key)) {
            m_netConfig[key] = params[key];
        }
    }
    Json data = deviceFixture(QStringLiteral("set_net_config.json"))["data"];
    data["config"] = m_netConfig;
    data["applied"] = params.value("applyImmediately", true);
    data["warnings"] = Json::array();
    return {ok(data), {}, false};
}

Json SimDevice::deviceTimeInfo() const
{
    const std::int64_t ms = deviceNowMs();
    const QTimeZone zone(m_timezone.toUtf8());
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, zone.isValid() ? zone : QTimeZone::utc());
    const int offset = local.offsetFromUtc();
    const int absOffset = std::abs(offset);
    const QString offsetText = QStringLiteral("%1%2:%3")
                                   .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                   .arg(twoDigits(absOffset / 3600))
                                   .arg(twoDigits((absOffset % 3600) / 60));
    return Json {{"dateTime", str(local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + offsetText)},
        {"timestamp", ms / 1000}, {"timestampMillis", ms}, {"timezone", str(m_timezone)},
        {"timezoneOffsetSeconds", offset}, {"timezoneOffset", str(offsetText)}};
}

RpcResult SimDevice::setSysTime(const Json& params)
{
    const QString text = requireText(params, "dateTime").trimmed();
    bool isNumber = false;
    const qint64 ms = text.toLongLong(&isNumber);
    std::int64_t target = 0;
    if (isNumber) {
        target = ms;
    } else {
        const QTimeZone zone(m_timezone.toUtf8());
        QDateTime parsed = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!parsed.isValid()) {
            return {failure(QStringLiteral("400"), QStringLiteral("invalid dateTime: ") + text), {}, false};
        }
        parsed.setTimeZone(zone.isValid() ? zone : QTimeZone::utc());
        target = parsed.toMSecsSinceEpoch();
    }
    m_clockDriftMs = target - m_now();
    return {ok(Json {{"applied", true}, {"rtcSynced", 1}}), {}, false};
}

RpcResult SimDevice::ntpTimeSync(const Json& params)
{
    requireObject(params);
    const Json server = params.value("ntpServer", Json());
    if (!server.is_null() && !server.is_string()) {
        throw BadParams("ntpServer must be text or null");
    }
    if (server.is_string()) {
        m_shared["ntpServer"] = server;
    }
    m_clockDriftMs = 0;
    return {ok(Json {{"synced", true}}), {}, false};
}

RpcResult SimDevice::setTimeZone(const Json& params)
{
    const QString zone = requireText(params, "timezone");
    const Json available = deviceFixture(QStringLiteral("get_available_timezones.json"))["data"]["timezones"];
    if (std::find(available.begin(), available.end(), Json(str(zone))) == available.end()) {
        return {failure(QStringLiteral("400"), QStringLiteral("unknown time zone: ") + zone), {}, false};
    }
    m_timezone = zone;
    m_scheduleStatus["timezone"] = str(zone);
    return {ok(Json {{"timezone", str(zone)}, {"deviceTime", deviceTimeInfo()}}), {}, false};
}

RpcResult SimDevice::setWifi(const Json& params)
{
    requireObject(params);
    if (params.contains("wifi")) {
        if (!params["wifi"].is_boolean()) {
            throw BadParams("wifi must be a boolean");
        }
        m_wifi["wifi"] = params["wifi"];
    }
    if (params.contains("config") && !params["config"].is_null()) {
        if (!params["config"].is_object()) {
            throw BadParams("config must be an object");
        }
        for (auto it = params["config"].begin(); it != params["config"].end(); ++it) {
            if (!it.value().is_object()) {
                throw BadParams("config entries must be objects");
            }
            Json& entry = m_wifi["config"][it.key()];
            for (auto field = it.value().begin(); field != it.value().end(); ++field) {
                entry[field.key()] = field.value();
            }
            m_wifi["status"][it.key()]["up"] = entry.value("enabled", false) && m_wifi.value("wifi", false);
        }
    }
    return {ok(m_wifi), {}, false};
}

RpcResult SimDevice::setInfraRedPwm(const Json& params)
{
    for (const Json& item : requireArray(params, "lights")) {
        const std::int64_t n = requireInt(item, "lightNum");
        const std::int64_t duty = requireInt(item, "dutyCycle");
        if (n < 0 || n >= static_cast<std::int64_t>(m_lights.size())) {
            return {failure(QStringLiteral("400"), QStringLiteral("no such light")), {}, false};
        }
        m_lights[static_cast<std::size_t>(n)]["dutyCycle"] = duty;
    }
    return {ok(), {}, false};
}

// ---- measurement and schedule ------------------------------------------------------

RpcResult SimDevice::startMeasurement(const Json& params)
{
    requireText(params, "measureMode");
    requireInt(params, "syncMeasureDuration");
    requireInt(params, "roundRobinInterval");
    m_status = QStringLiteral("1");
    return {Json {{"code", "200"}, {"msg", "success"}}, {{statusFrame(), 0}}, false};
}

RpcResult SimDevice::stopMeasure(const Json& params)
{
    requireInt(params, "cameraId");
    m_status = QStringLiteral("2");
    return {Json {{"code", "200"}, {"msg", "success"}}, {{statusFrame(), 0}}, false};
}

RpcResult SimDevice::scheduleReply() const
{
    return {ok(Json {{"schedule", m_schedule}, {"status", m_scheduleStatus}}), {}, false};
}

RpcResult SimDevice::setMeasureSchedule(const Json& params)
{
    const Json& schedule = requireKey(params, "schedule");
    MeasureSchedule::fromJson(schedule); // refuses a schedule of the wrong form
    m_schedule = schedule;
    m_scheduleStatus["configured"] = true;
    m_scheduleStatus["enabled"] = schedule.value("enabled", false);
    return scheduleReply();
}

RpcResult SimDevice::clearMeasureSchedule()
{
    m_schedule["enabled"] = false;
    m_schedule["windows"] = Json::array();
    m_scheduleStatus["configured"] = false;
    m_scheduleStatus["enabled"] = false;
    m_scheduleStatus["runningBySchedule"] = false;
    m_scheduleStatus["nextStartAt"] = nullptr;
    return scheduleReply();
}

// ---- cruise paths and motors -------------------------------------------------------

Json* SimDevice::findPath(std::int64_t pathId)
{
    for (Json& path : m_cruisePaths) {
        if (path.value("id", Json()) == Json(pathId)) {
            return &path;
        }
    }
    return nullptr;
}

Json* SimDevice::findPoint(Json& path, std::int64_t pointId)
{
    for (Json& point : path["cruisePoints"]) {
        if (point.value("id", Json()) == Json(pointId)) {
            return &point;
        }
    }
    return nullptr;
}

void SimDevice::detachTargetFromPoints(const QString& id)
{
    const Json value(str(id));
    for (Json& path : m_cruisePaths) {
        for (Json& point : path["cruisePoints"]) {
            Json& list = point["targets"];
            list.erase(std::remove(list.begin(), list.end(), value), list.end());
            if (point.value("basePointTarget", Json()) == value) {
                point["basePointTarget"] = nullptr;
            }
        }
    }
}

Json SimDevice::availableCruisePathOptions() const
{
    std::int64_t nextPath = 1;
    Json paths = Json::array();
    for (const Json& path : m_cruisePaths) {
        const std::int64_t id = path.value("id", std::int64_t {0});
        nextPath = std::max(nextPath, id + 1);
        std::int64_t nextPoint = 0;
        Json points = Json::array();
        for (const Json& point : path["cruisePoints"]) {
            const std::int64_t pid = point.value("id", std::int64_t {0});
            nextPoint = std::max(nextPoint, pid + 1);
            const auto count = static_cast<std::int64_t>(point["targets"].size());
            points.push_back(Json {{"id", pid}, {"isPlaceholder", count == 0}, {"targetCount", count}});
        }
        paths.push_back(Json {{"enabled", path.value("enabled", true)}, {"id", id},
            {"fallbackFor", path.value("fallbackFor", Json())}, {"nextPointId", nextPoint}, {"points", points}});
    }
    return Json {{"nextPathId", nextPath}, {"paths", paths}};
}

RpcResult SimDevice::setTargetCruisePath(const Json& params)
{
    const std::int64_t pathId = requireInt(params, "cruisingPath");
    const std::int64_t pointId = requireInt(params, "cruisingPoint");
    const Json& ids = requireArray(params, "targets");
    for (const Json& id : ids) {
        if (!id.is_string() || !findTarget(textOf(id))) {
            return {
                failure(QStringLiteral("404"), QStringLiteral("no such target: ") + QString::fromStdString(id.dump())),
                {}, false};
        }
    }
    Json* path = findPath(pathId);
    if (!path) {
        std::int64_t order = 0;
        for (const Json& p : m_cruisePaths) {
            order = std::max(order, p.value("order", std::int64_t {0}) + 1);
        }
        m_cruisePaths.push_back(Json {{"id", pathId}, {"enabled", true}, {"order", order},
            {"fallbackFor", params.value("fallbackFor", Json())}, {"cruisePoints", Json::array()}});
        path = &m_cruisePaths.back();
    } else if (params.contains("fallbackFor") && !params["fallbackFor"].is_null()) {
        (*path)["fallbackFor"] = params["fallbackFor"];
    }
    if (params.value("order", Json()).is_number_integer()) {
        (*path)["order"] = params["order"];
    }
    Json* point = findPoint(*path, pointId);
    if (!point) {
        (*path)["cruisePoints"].push_back(Json {{"id", pointId}, {"targets", Json::array()},
            {"transitionTarget", nullptr}, {"xAngle", m_motorAngle[1]}, {"yAngle", m_motorAngle[0]},
            {"basePointTarget", nullptr}, {"setting", nullptr}});
        point = &(*path)["cruisePoints"].back();
    }
    for (const Json& id : ids) {
        detachTargetFromPoints(textOf(id));
    }
    // Detaching may not move the point: paths and points are only edited in place.
    point = findPoint(*findPath(pathId), pointId);
    for (const Json& id : ids) {
        (*point)["targets"].push_back(id);
        Json* target = findTarget(textOf(id));
        (*target)["cruisingPath"] = pathId;
        (*target)["cruisingPoint"] = pointId;
    }
    if (params.value("basePointTarget", Json()).is_string()) {
        (*point)["basePointTarget"] = params["basePointTarget"];
    }
    if (params.value("setting", Json()).is_object()) {
        (*point)["setting"] = params["setting"];
    }
    return {ok(), {}, false};
}

RpcResult SimDevice::removeTargetCruisePath(const Json& params)
{
    const std::int64_t pathId = requireInt(params, "cruisingPath");
    Json* path = findPath(pathId);
    if (!path) {
        return {failure(QStringLiteral("404"), QStringLiteral("no such cruise path")), {}, false};
    }
    const auto unassign = [this](const Json& point) {
        for (const Json& id : point["targets"]) {
            if (Json* target = findTarget(textOf(id))) {
                (*target)["cruisingPath"] = nullptr;
                (*target)["cruisingPoint"] = nullptr;
            }
        }
    };
    const Json pointValue = params.value("cruisingPoint", Json());
    if (pointValue.is_null()) {
        // Without a point the whole path goes.
        for (const Json& point : (*path)["cruisePoints"]) {
            unassign(point);
        }
        for (auto it = m_cruisePaths.begin(); it != m_cruisePaths.end(); ++it) {
            if (it->value("id", Json()) == Json(pathId)) {
                m_cruisePaths.erase(it);
                break;
            }
        }
        return {ok(), {}, false};
    }
    const std::int64_t pointId = requireInt(params, "cruisingPoint");
    Json* point = findPoint(*path, pointId);
    if (!point) {
        return {failure(QStringLiteral("404"), QStringLiteral("no such cruise point")), {}, false};
    }
    const Json ids = params.value("targets", Json());
    if (!ids.is_null() && !ids.is_array()) {
        throw BadParams("targets must be a list");
    }
    if (ids.is_null() || ids.empty()) {
        // No targets named: the point itself goes, its targets stay unassigned.
        unassign(*point);
        Json& points = (*path)["cruisePoints"];
        for (auto it = points.begin(); it != points.end(); ++it) {
            if (it->value("id", Json()) == Json(pointId)) {
                points.erase(it);
                break;
            }
        }
        return {ok(), {}, false};
    }
    Json& list = (*point)["targets"];
    for (const Json& id : ids) {
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
        if (Json* target = findTarget(textOf(id))) {
            (*target)["cruisingPath"] = nullptr;
            (*target)["cruisingPoint"] = nullptr;
        }
    }
    return {ok(), {}, false};
}

RpcResult SimDevice::setCruisePathConfig(const Json& params)
{
    if (!params.is_array()) {
        throw BadParams("params must be a list");
    }
    for (const Json& item : params) {
        Json* path = findPath(requireInt(item, "cruisingPath"));
        if (!path) {
            return {failure(QStringLiteral("404"), QStringLiteral("no such cruise path")), {}, false};
        }
        const Json order = item.value("order", Json());
        const Json enabled = item.value("enabled", Json());
        if ((!order.is_null() && !order.is_number_integer()) || (!enabled.is_null() && !enabled.is_boolean())) {
            throw BadParams("order must be an integer and enabled a boolean");
        }
        if (!order.is_null()) {
            (*path)["order"] = order;
        }
        if (!enabled.is_null()) {
            (*path)["enabled"] = enabled;
        }
    }
    return {ok(), {}, false};
}

RpcResult SimDevice::moveMotor(const Json& params)
{
    const std::int64_t motor = requireInt(params, "motorId");
    const double angle = requireNumber(params, "angle");
    const double vel = requireNumber(params, "vel");
    if (!DeviceSpec::getAvailableMotors(m_model).contains(static_cast<int>(motor))) {
        return {failure(QStringLiteral("400"), QStringLiteral("no such motor")), {}, false};
    }
    if (angle < 0 || angle >= 360) {
        return {failure(QStringLiteral("400"), QStringLiteral("angle out of range")), {}, false};
    }
    m_motorTarget[motor - 1] = angle;
    m_motorSpeed[motor - 1] = vel;
    if (vel <= 0) {
        m_motorAngle[motor - 1] = angle;
        return {ok(), {{motorFrame(), 0}}, false};
    }
    return {ok(), {}, false};
}

RpcResult SimDevice::setZeroPointMotor(const Json& params)
{
    for (const Json& id : requireArray(params, "motorId")) {
        if (!id.is_number_integer() || !DeviceSpec::getAvailableMotors(m_model).contains(id.get<int>())) {
            return {failure(QStringLiteral("400"), QStringLiteral("no such motor")), {}, false};
        }
        m_motorAngle[id.get<int>() - 1] = 0;
        m_motorTarget[id.get<int>() - 1] = 0;
    }
    return {ok(), {{motorFrame(), 0}}, false};
}

RpcResult SimDevice::calculateRefTargets720View(const Json& params) const
{
    Json refTargets = Json::array();
    for (const Json& camera : requireArray(params, "cameraTargets")) {
        for (const Json& target : requireArray(camera, "targets")) {
            refTargets.push_back(Json {{"targetId", target.value("targetId", Json())}, {"xAngle", m_motorAngle[1]},
                {"yAngle", m_motorAngle[0]}, {"score", 0.9}});
        }
    }
    requireInt(params, "transitionPointDetectionCameraId");
    return {ok(Json {{"cruisingPathIndex", 1}, {"cruisingPointIndex", 0}, {"refTargets", refTargets}}), {}, false};
}

bool SimDevice::motorsMoving() const
{
    return m_motorAngle[0] != m_motorTarget[0] || m_motorAngle[1] != m_motorTarget[1];
}

bool SimDevice::stepMotors(double seconds)
{
    bool moved = false;
    for (int m = 0; m < 2; ++m) {
        const double diff = m_motorTarget[m] - m_motorAngle[m];
        if (diff == 0) {
            continue;
        }
        const double step = std::max(1.0, m_motorSpeed[m]) * 10 * seconds; // speed 1 turns 10 degrees a second
        m_motorAngle[m] = std::abs(diff) <= step ? m_motorTarget[m] : m_motorAngle[m] + (diff > 0 ? step : -step);
        moved = true;
    }
    return moved;
}

// ---- frames ------------------------------------------------------------------------

Json SimDevice::statusFrame() const
{
    return Json {{"Attributes", Json {{"wyDeviceStatus", str(m_status)}}}};
}

Json SimDevice::targetsFrame() const
{
    return Json {{"Attributes", Json {{"targets", m_targets}}}};
}

Json SimDevice::motorFrame() const
{
    return Json {
        {"Attributes", Json {{"motor1Angle", round3(m_motorAngle[0])}, {"motor2Angle", round3(m_motorAngle[1])}}}};
}

Json SimDevice::displacementFrame(std::int64_t tsMs) const
{
    Json list = Json::array();
    std::uint64_t index = 0;
    const double t = static_cast<double>(tsMs) / 1000.0;
    for (const Json& target : m_targets) {
        ++index;
        if (target.value("skipMeasurement", false) == true) {
            continue;
        }
        const double k = static_cast<double>(index);
        const double sigmaX
            = 0.8 * std::sin(t / 47.0 + k) + 0.05 * noise(m_options.seed, index, static_cast<std::uint64_t>(tsMs));
        const double sigmaY = 0.5 * std::cos(t / 61.0 + k)
            + 0.05 * noise(m_options.seed, index + 100, static_cast<std::uint64_t>(tsMs));
        const Json roi = target.value("roi", Json::object());
        const double cx = roi.value("x", 0.0) + roi.value("width", 0.0) / 2;
        const double cy = roi.value("y", 0.0) + roi.value("height", 0.0) / 2;
        list.push_back(Json {{"targetId", target.value("targetId", Json())},
            {"cameraId", target.value("cameraId", Json(0))}, {"ts", tsMs}, {"sigmaX", round3(sigmaX)},
            {"sigmaY", round3(sigmaY)}, {"x", round3(cx + sigmaX * 10)}, {"y", round3(cy + sigmaY * 10)}, {"r", 30.0}});
    }
    if (list.empty()) {
        return nullptr;
    }
    return Json {{"Telemetry", Json {{"Displacements", list}}}};
}

Json SimDevice::environmentFrame(std::int64_t tsMs) const
{
    const double t = static_cast<double>(tsMs) / 1000.0;
    const double day = std::sin(t / 13751.0); // one cycle a day, roughly
    const auto n = [&](std::uint64_t k) { return noise(m_options.seed, 1000 + k, static_cast<std::uint64_t>(tsMs)); };
    return Json {{"Telemetry",
        Json {{"DeviceEnvStatus",
            Json {{"ts", tsMs}, {"wyBottomTemp", round3(26 + 3 * day + 0.2 * n(1))},
                {"outSideTemp", round3(18 + 6 * day + 0.2 * n(2))}, {"outSideWet", round3(60 - 10 * day + n(3))},
                {"wyBottomPressure", round3(1013 + 2 * day + 0.1 * n(4))}, {"wyBat", round3(12.4 + 0.05 * n(5))},
                {"cpuTemp", round3(48 + 4 * day + 0.5 * n(6))}, {"alsLx", static_cast<std::int64_t>(800 + 700 * day)},
                {"alsC", static_cast<std::int64_t>(1200 + 900 * day)},
                {"alsR", static_cast<std::int64_t>(400 + 300 * day)},
                {"alsG", static_cast<std::int64_t>(450 + 320 * day)},
                {"alsB", static_cast<std::int64_t>(350 + 250 * day)},
                {"alsIr", static_cast<std::int64_t>(90 + 40 * day)}}}}}};
}

Json SimDevice::resourceFrame() const
{
    return Json {{"Telemetry",
        Json {{"ResourceStatus",
            Json {{"cpuUsage", 23.5}, {"diskUsage", 41.2}, {"memoryUsage", 37.8}, {"threadCount", 42}}}}}};
}

Json SimDevice::pictureFrame(int cameraId) const
{
    static const QByteArray base64 = [] {
        QFile file(QStringLiteral(":/device-sim/picture.jpg"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toBase64() : QByteArray();
    }();
    return Json {{"Telemetry",
        Json {{"ImageData",
            Json {{"base64", base64.toStdString()}, {"cameraId", cameraId}, {"width", 640}, {"height", 480},
                {"ts", deviceNowMs()}}}}}};
}

} // namespace devicesim
