/*
 * Sets up the simulated device from built-in JSON fixtures and derives from the model whatever
 * depends on it. The constructor loads the settings that outlive a model change, then calls
 * rebuildForModel(), which setModel() also runs. The rebuild creates cameras, lights, targets and
 * cruise paths in that order, because the paths refer to the targets. It ends by giving new
 * targets their stored records.
 */
#include "sim_state.h"

#include "sim_methods.h"

#include "model/device_spec.h"

#include <QDateTime>
#include <QFile>
#include <QSize>
#include <QStringList>

#include <stdexcept>

namespace devicesim {

// The file is read and parsed on each call, so callers get a copy they may change. A missing file
// throws runtime_error, and malformed JSON throws the parser's own exception.
Json deviceFixture(const QString& fileName)
{
    QFile file(QStringLiteral(":/device-sim/fixtures/") + fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("device-sim: missing built-in fixture " + fileName.toStdString());
    }
    return Json::parse(file.readAll().toStdString());
}

// Members are initialised in the order of their declaration, with `options` first. The others can
// therefore read from it, whereas `deviceOptions` has been moved from by then.
SimState::SimState(SimDeviceOptions deviceOptions)
    : options(std::move(deviceOptions))
    , now([] { return QDateTime::currentMSecsSinceEpoch(); })
    , deviceId(options.deviceId)
    , model(options.model.toUpper())
    , deviceName(options.deviceName)
    , status(options.status)
    , records(RecordSource::Options {options.seed, options.recordsFirstTs, 1000})
{
    const Json attributes = deviceFixture(QStringLiteral("get_attribute.json"))["data"];
    client = attributes["client"];
    shared = attributes["shared"];
    wifi = deviceFixture(QStringLiteral("get_wifi.json"))["data"];
    wifi["config"]["wlan1"]["ssid"] = str(deviceId);
    netConfig = deviceFixture(QStringLiteral("get_net_config.json"))["data"]["config"];
    const Json fixtureSchedule = deviceFixture(QStringLiteral("get_measure_schedule.json"))["data"];
    schedule = fixtureSchedule["schedule"];
    scheduleStatus = fixtureSchedule["status"];
    // Overrides the zone in the fixture, so that the schedule status starts in agreement with the
    // device clock.
    scheduleStatus["timezone"] = str(timezone);
    cloudConfig = Json::object();
    cloudConfig["cloud1"]
        = Json {{"platform_connect", "Tarvelin"}, {"enabled", true}, {"host", "127.0.0.1"}, {"port", 1883},
            {"client_id", str(deviceId)}, {"username", "device"}, {"password", "sim-mqtt-pass"}, {"qos", 1}};
    cloudConfig["cloud2"]
        = Json {{"platform_connect", "StdMqtt"}, {"enabled", false}, {"host", "127.0.0.1"}, {"port", 1883}};
    rebuildForModel();
}

// Looked up from the model each time and not stored, so it cannot lag behind setModel().
int SimState::cameraCount() const
{
    return DeviceSpec::getCameraCount(model);
}

QSize SimState::pictureSize() const
{
    // The comparison is case-sensitive and relies on the model being held in upper case, as the
    // constructor and setModel() store it. Models outside this list get 3840 by 2160.
    static const QStringList eightMegapixel
        = {QStringLiteral("M4R8Q"), QStringLiteral("M4F8Q"), QStringLiteral("J4R8Q")};
    return eightMegapixel.contains(model) ? QSize(2560, 1440) : QSize(3840, 2160);
}

bool SimState::motorised() const
{
    return DeviceSpec::checkRotatable(model);
}

void SimState::setModel(const QString& newModel)
{
    // A device without a configured model reports "" or "Undefined", as it stores them.
    model = newModel.compare(QLatin1String("Undefined"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Undefined")
                                                                                   : newModel.toUpper();
    // The new model must be stored first, because the rebuild reads it through cameraCount() and
    // motorised().
    rebuildForModel();
}

// Starts the model-dependent parts afresh: edited targets, lights, calibrations and cruise paths
// are lost. Record counts that already exist for a target id are kept, since syncRecordCounts()
// fills in only those at zero.
void SimState::rebuildForModel()
{
    const int cameras = cameraCount();
    const Json fixtureCalibrations
        = deviceFixture(QStringLiteral("get_attribute.json"))["data"]["client"]["cameraFactoryCalibrations"];
    const Json fixtureIsp = deviceFixture(QStringLiteral("get_attribute.json"))["data"]["client"]["isp"];
    calibrations = Json::array();
    isp = Json::array();
    for (int c = 0; c < cameras; ++c) {
        // Two fixture entries serve any number of cameras in turn. Camera 2 gets a copy of entry
        // 0, whose id is then corrected to 2.
        calibrations.push_back(fixtureCalibrations[static_cast<std::size_t>(c % 2)]);
        calibrations.back()["cameraId"] = c;
        isp.push_back(fixtureIsp[static_cast<std::size_t>(c % 2)]);
        isp.back()["cameraId"] = c;
    }

    lights = Json::array();
    for (int n = 0; n < DeviceSpec::getLightCount(model); ++n) {
        lights.push_back(Json {{"lightNum", n}, {"dutyCycle", 2000}});
    }

    // Two targets per camera, in the device's own form.
    const Json fixtureTarget = deviceFixture(QStringLiteral("get_targets.json"))["data"]["targets"][0];
    targets = Json::array();
    int index = 0;
    for (int c = 0; c < cameras; ++c) {
        for (int k = 0; k < 2; ++k) {
            // Numbering runs on across cameras, so camera 1 holds targets 3 and 4.
            ++index;
            Json t = fixtureTarget;
            t["targetId"] = "T" + str(twoDigits(index));
            t["name"] = "Target " + std::to_string(index);
            t["cameraId"] = c;
            // The reference point below must stay at the centre of this square. For camera 1 and k
            // = 1 the square starts at 2100, 1000, and its centre is 2250, 1150.
            t["roi"] = Json {{"x", 900 + k * 1200}, {"y", 800 + c * 200}, {"width", 300}, {"height", 300},
                {"factorX", 1}, {"factorY", 1}};
            t["refPoint"] = Json {{"x", 1050.0 + k * 1200}, {"y", 950.0 + c * 200}, {"r", 30.0}};
            t["linkId"] = nullptr;
            t["role"] = k == 0 ? "MP" : "RP";
            targets.push_back(t);
        }
    }

    // Angle and goal are cleared together, so that no difference between them is left over from
    // the previous model.
    motorAngle[0] = motorAngle[1] = 0;
    motorTarget[0] = motorTarget[1] = 0;
    cruisePaths = Json::array();
    if (motorised()) {
        cruisePaths = deviceFixture(QStringLiteral("get_cruise_paths.json"))["data"];
        for (Json& path : cruisePaths) {
            for (Json& point : path["cruisePoints"]) {
                // The fixture's points refer to its own targets, so these references are cleared
                // before the new ids go in.
                point["targets"] = Json::array();
                point["basePointTarget"] = nullptr;
                point["transitionTarget"] = nullptr;
            }
        }
        // Path 1: the first target at point 0, the second at point 1.
        Json& points = cruisePaths[0]["cruisePoints"];
        // The link is written on both sides, in the point's list and in the target's path and
        // point fields. The loop stops at the shorter of the two lists.
        for (std::size_t i = 0; i < targets.size() && i < points.size(); ++i) {
            points[i]["targets"].push_back(targets[i]["targetId"]);
            targets[i]["cruisingPath"] = 1;
            targets[i]["cruisingPoint"] = points[i]["id"];
        }
        points[0]["basePointTarget"] = targets[0]["targetId"];
        addCruiseSeed(cruisePaths);
    }
    syncRecordCounts();
}

void SimState::syncRecordCounts()
{
    for (const Json& t : targets) {
        const std::string id = t.value("targetId", std::string());
        // A count of zero marks a target as new. Others keep their count, so this can be called
        // after every change to the list.
        if (!id.empty() && records.recordCount(id) == 0) {
            records.setRecordCount(id, options.recordsPerTarget);
        }
    }
}

// Returns the first match as a pointer into the array. Adding or erasing targets can invalidate
// it, so look the target up again after such a change.
Json* SimState::findTarget(const QString& id)
{
    for (Json& t : targets) {
        if (textOf(t.value("targetId", Json())) == id) {
            return &t;
        }
    }
    return nullptr;
}

// The same search for callers that hold the state read-only, such as nextTargetId().
const Json* SimState::findTarget(const QString& id) const
{
    for (const Json& t : targets) {
        if (textOf(t.value("targetId", Json())) == id) {
            return &t;
        }
    }
    return nullptr;
}

} // namespace devicesim
