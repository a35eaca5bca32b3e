// The simulated device: its state across calls, its model switch, DNS-SD and record
// answers, and its fault switches, spoken to over plain HTTP as any client would.
#include "device_simulator.h"
#include "discovery/dns_sd_querier.h"
#include "sim_faults.h"
#include "support/coro_test.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QCoroNetworkReply>
#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>

#include <algorithm>

using namespace std::chrono_literals;
using devicesim::DeviceSimulator;
using testsupport::runTask;

namespace {

// One finished exchange. When no HTTP answer came, the status attribute is missing and status
// becomes 0, so the tests of refused or unanswered requests look at error instead.
struct HttpResult {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    // Throws when the body is not JSON, which fails the calling test.
    Json json() const { return Json::parse(body.toStdString()); }
};

// The parameters are taken by value because the coroutine frame must own them while it is
// suspended; references could outlive the caller's temporaries.
QCoro::Task<HttpResult> request(QString url, QByteArray verb, QByteArray body, int timeoutMs)
{
    QNetworkAccessManager network;
    // Keeps the loopback requests from going through a proxy configured on the machine.
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest req {QUrl(url)};
    // Ends a request that gets no answer: the reply then finishes with OperationCanceledError,
    // which the noAnswer step in FaultSwitches expects.
    req.setTransferTimeout(timeoutMs);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Declared after the manager, so the reply is destroyed first; the manager is its parent and
    // would otherwise delete it a second time. A GET drops the body.
    std::unique_ptr<QNetworkReply> reply(verb == "GET" ? network.get(req) : network.sendCustomRequest(req, verb, body));
    co_await qCoro(reply.get()).waitForFinished();
    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.error = reply->error();
    co_return result;
}

// A simulator on loopback and the helpers that talk to it. A test sets sim, mostly through
// start(), before it calls http() or rpc(), since both dereference it.
class DeviceSimulatorTest : public ::testing::Test {
protected:
    // May be called again within a test: the assignment destroys the earlier simulator before the
    // new one starts.
    void start(const QString& model)
    {
        devicesim::DeviceSimOptions options;
        options.model = model;
        options.deviceId = QStringLiteral("WYTEST0001");
        // Short, so that the wait for the end of the reboot in FaultSwitches fits into its 2 s
        // limit.
        options.rebootDowntime = 200ms;
        // The record query test expects this number back as the total.
        options.recordsPerTarget = 120;
        sim = std::make_unique<DeviceSimulator>(options);
        ASSERT_NE(sim->start(), 0);
    }

    HttpResult http(const QString& verb, const QString& path, const QByteArray& body = {}, int timeoutMs = 5000)
    {
        return runTask(request(sim->baseUrl() + path, verb.toLatin1(), body, timeoutMs));
    }

    // Joins the texts without escaping, so params must already be JSON: rpc("wake") posts
    // {"method":"wake","params":{}}. The HTTP status is dropped; callers check the "code" of the
    // body.
    Json rpc(const char* method, const char* params = "{}")
    {
        const QByteArray body = QByteArray(R"({"method":")") + method + R"(","params":)" + params + "}";
        return http(QStringLiteral("POST"), QStringLiteral("/api/rpc"), body).json();
    }

    std::unique_ptr<DeviceSimulator> sim;
};

// Keeps the order of the reply, so a comparison with a list checks the order as well as the ids.
// The reply must hold data.targets with string ids.
QStringList targetIds(const Json& reply)
{
    QStringList ids;
    for (const Json& t : reply["data"]["targets"]) {
        ids << QString::fromStdString(t["targetId"].get<std::string>());
    }
    return ids;
}

// Writes through one call and reads back through another, so that kept state is checked and not
// just an echo. The steps build on each other: the positions and ids expected later depend on the
// targets added and deleted before.
TEST_F(DeviceSimulatorTest, KeepsItsTargetsAndSettingsAcrossCalls)
{
    start(QStringLiteral("M4R"));
    EXPECT_EQ(targetIds(rpc("getTargets")), (QStringList {"T01", "T02", "T03", "T04"}));

    // A target without id gets one; an existing id is refused with the device's message.
    const Json added = rpc("addTarget", R"({"name":"new","cameraId":1,"roi":{"x":1,"y":2,"width":3,"height":4}})");
    // Compares a JSON string, so the number 5 would not match. The same holds for the "200" and
    // "400" codes in these tests.
    EXPECT_EQ(added["data"]["targetId"], "5");
    EXPECT_EQ(rpc("addTarget", R"({"targetId":"T01","cameraId":0})")["code"], "409");
    EXPECT_EQ(rpc("addTarget", R"({"targetId":"T9","cameraId":2})")["code"], "400"); // no third camera
    EXPECT_EQ(rpc("deleteTarget", R"({"targetIds":["T02","T03"]})")["code"], "200");
    // The deleted targets leave no gap, and the added one stays behind those from the start.
    EXPECT_EQ(targetIds(rpc("getTargets")), (QStringList {"T01", "T04", "5"}));
    // "setTarget" changes the targets it names and keeps the others.
    EXPECT_EQ(rpc("setTarget", R"({"targets":[{"targetId":"T04","cameraId":1,"name":"moved"}]})")["code"], "200");
    EXPECT_EQ(rpc("setTarget", R"({"targets":[{"targetId":"A","cameraId":0}]})")["code"], "200");
    const Json afterSet = rpc("getTargets");
    EXPECT_EQ(targetIds(afterSet), (QStringList {"T01", "T04", "5", "A"}));
    // Position 1 is T04, since the order is now T01, T04, 5, A.
    EXPECT_EQ(afterSet["data"]["targets"][1]["name"], "moved");

    EXPECT_EQ(rpc("setDeviceName", R"({"deviceName":"Pier 4"})")["code"], "200");
    EXPECT_EQ(rpc("wySetAttributes", R"({"pwm":3100,"showROI":false})")["code"], "200");
    const Json attributes = rpc("getAttribute")["data"];
    EXPECT_EQ(attributes["client"]["deviceName"], "Pier 4");
    EXPECT_EQ(attributes["client"]["deviceId"], "WYTEST0001");
    EXPECT_EQ(attributes["shared"]["pwm"], 3100);
    EXPECT_EQ(attributes["shared"]["showROI"], false);

    EXPECT_EQ(rpc("ispCtl", R"({"action":"setConfig","isp":[{"cameraId":1,"expTime":900,"gain":2}]})")["code"], "200");
    // Camera 1 is the second entry, as the list starts with camera 0; the lights below are
    // numbered the same way.
    EXPECT_EQ(rpc("getAttribute", R"({"keys":["isp"]})")["data"]["client"]["isp"][1]["expTime"], 900);
    EXPECT_EQ(rpc("setInfraRedPWM", R"({"lights":[{"lightNum":1,"dutyCycle":7000}]})")["code"], "200");
    EXPECT_EQ(rpc("getInfraRedPWM")["data"]["lights"][1]["dutyCycle"], 7000);

    const Json wifi
        = rpc("setWifi", R"({"wifi":true,"config":{"wlan0":{"enabled":true,"ssid":"yard","password":"p4ss"}}})");
    EXPECT_EQ(wifi["data"]["config"]["wlan0"]["ssid"], "yard");
    EXPECT_EQ(rpc("getWifi")["data"]["config"]["wlan0"]["password"], "p4ss");
    EXPECT_EQ(
        rpc("setNetConfig", R"({"interface":"eth0","mode":"dhcp","applyImmediately":true})")["data"]["config"]["mode"],
        "dhcp");
    EXPECT_EQ(rpc("getNetConfig")["data"]["config"]["mode"], "dhcp");
    EXPECT_EQ(rpc("setNetConfig", R"({"interface":"eth0","mode":"auto"})")["code"], "400");

    // Schedule: nested replies; a schedule of the wrong form is refused.
    Json schedule = testsupport::readTestJson(QStringLiteral("device/get_measure_schedule.json"))["data"]["schedule"];
    schedule["roundRobinInterval"] = 17;
    // The joined string is a temporary that lives until the whole statement ends, so its c_str()
    // stays valid while rpc() copies it into the body.
    const Json set = rpc("setMeasureSchedule", (R"({"schedule":)" + schedule.dump() + "}").c_str());
    EXPECT_EQ(set["data"]["schedule"]["roundRobinInterval"], 17);
    EXPECT_EQ(rpc("getMeasureSchedule")["data"]["status"]["configured"], true);
    // A text where a boolean belongs is refused and not converted.
    EXPECT_EQ(rpc("setMeasureSchedule", R"({"schedule":{"enabled":"yes"}})")["code"], "400");
    EXPECT_EQ(rpc("clearMeasureSchedule")["data"]["status"]["configured"], false);

    // Run state.
    EXPECT_EQ(rpc("wyStopMeasure", R"({"cameraId":0})")["code"], "200");
    // The same status "2" is expected after the reboot in FaultSwitches.
    EXPECT_EQ(sim->device().status(), QStringLiteral("2"));
    EXPECT_EQ(
        rpc("startMeasurement", R"({"measureMode":"Sync","syncMeasureDuration":0,"roundRobinInterval":5})")["code"],
        "200");
    EXPECT_TRUE(sim->device().measuring());

    EXPECT_EQ(rpc("noSuchMethod")["code"], "404");
    EXPECT_EQ(rpc("getCruisePaths")["code"], "501"); // a fixed model has no cruise paths
}

// The schedule calls can answer in two forms: with schedule and status under "data", or with both
// at the top level. Either way the status must follow the run state.
TEST_F(DeviceSimulatorTest, ScheduleRepliesInBothFormsFollowTheRunStateAndWakeCanBeRefused)
{
    start(QStringLiteral("M4R"));
    // Measuring at start: the status says so; after a stop it does not.
    EXPECT_EQ(rpc("getMeasureSchedule")["data"]["status"]["measuring"], true);
    rpc("wyStopMeasure", R"({"cameraId":0})");
    const Json nested = rpc("getMeasureSchedule");
    EXPECT_EQ(nested["data"]["status"]["measuring"], false);
    EXPECT_EQ(nested["data"]["status"]["runningBySchedule"], false);

    sim->device().setFlatScheduleReplies(true);
    // The stop above still applies here, so both methods must report that nothing is measured.
    for (const char* method : {"getMeasureSchedule", "clearMeasureSchedule"}) {
        const Json flat = rpc(method);
        EXPECT_FALSE(flat.contains("data")) << method;
        EXPECT_TRUE(flat["schedule"].is_object()) << method;
        EXPECT_EQ(flat["status"]["measuring"], false) << method;
    }

    EXPECT_EQ(rpc("wake")["data"]["success"], true);
    sim->device().setWakeRefused(true);
    // A refused wake is told by data.success, so a caller that looks at the code alone would not
    // learn of it from this check.
    EXPECT_EQ(rpc("wake")["data"]["success"], false);
}

TEST_F(DeviceSimulatorTest, ItsClockDriftsAndIsSet)
{
    start(QStringLiteral("M3"));
    sim->device().setClockDriftMs(-90000);
    // Taken before the call, so the time the request needs adds to the difference: with 50 ms on
    // the way it is -89950 instead of -90000, well within the 2 s tolerance.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const Json time = rpc("getSysTime")["data"];
    EXPECT_NEAR(static_cast<double>(time["timestampMillis"].get<std::int64_t>() - now), -90000.0, 2000.0);
    EXPECT_EQ(time["timezoneOffset"], "+08:00");

    // The time travels as epoch milliseconds in a string. It lies one hour after the moment read
    // above, so the drift comes out slightly below 3600000 by the time passed since then.
    EXPECT_EQ(rpc("setSysTime", (R"({"dateTime":")" + std::to_string(now + 3600000) + R"("})").c_str())["code"], "200");
    EXPECT_NEAR(static_cast<double>(sim->device().clockDriftMs()), 3600000.0, 2000.0);
    EXPECT_EQ(rpc("setSysTime", R"({"dateTime":"soon"})")["code"], "400");
    EXPECT_EQ(rpc("ntpTimeSync", R"({"ntpServer":null})")["code"], "200");
    // The drift was about an hour before, and the refused "soon" in between set nothing to zero,
    // so this exact zero comes from the NTP call.
    EXPECT_EQ(sim->device().clockDriftMs(), 0);

    const Json zone = rpc("setTimeZone", R"({"timezone":"Europe/Moscow"})");
    // Moscow keeps no summer time, so the offset holds on whatever day the test runs.
    EXPECT_EQ(zone["data"]["deviceTime"]["timezoneOffset"], "+03:00");
    EXPECT_EQ(rpc("setTimeZone", R"({"timezone":"Mars/Base"})")["code"], "400");
}

TEST_F(DeviceSimulatorTest, MotorisedModelsTurnAndKeepCruisePaths)
{
    start(QStringLiteral("J3"));
    // With vel 0 the motor is at its angle by the next read; the turn with vel 10 below takes time
    // and has to be waited for.
    EXPECT_EQ(rpc("wyMoveMotor", R"({"motorId":1,"angle":12.5,"vel":0})")["code"], "200");
    EXPECT_EQ(rpc("getMotorAngle")["data"]["motorId1Angle"], 12.5);
    EXPECT_EQ(rpc("wyMoveMotor", R"({"motorId":3,"angle":1,"vel":0})")["code"], "400");
    // A full turn of 360 is already out of range, and the motor 3 tried before does not exist.
    EXPECT_EQ(rpc("wyMoveMotor", R"({"motorId":2,"angle":360,"vel":0})")["code"], "400");
    EXPECT_EQ(rpc("wyMoveMotor", R"({"motorId":2,"angle":40,"vel":10})")["code"], "200");
    // Depends on being read soon after the reply, before the turn is finished; asking the device
    // directly keeps that gap short.
    EXPECT_LT(sim->device().motorAngle(2), 40.0); // on its way
    EXPECT_TRUE(testsupport::waitUntil([&] { return sim->device().motorAngle(2) == 40.0; }, 3s));
    EXPECT_EQ(rpc("wySetZeroPointMotor", R"({"motorId":[1,2]})")["code"], "200");
    // Motor 1 stood at 12.5 and reads 0 without a move: its present position became the zero
    // point.
    EXPECT_EQ(sim->device().motorAngle(1), 0.0);

    // A new point on path 2 takes the motor angles; the target leaves its old point.
    sim->device().call(QStringLiteral("wyMoveMotor"), Json::parse(R"({"motorId":1,"angle":15,"vel":0})"));
    EXPECT_EQ(
        rpc("setTargetCruisePath",
            R"({"cruisingPath":2,"cruisingPoint":0,"targets":["T01"],"basePointTarget":"T01","fallbackFor":null,"order":null,"setting":null})")
            ["code"],
        "200");
    Json paths = rpc("getCruisePaths", R"({"includeTargets":false})")["data"];
    // Path 1 keeps its first point with an empty target list; the point does not vanish with its
    // last target.
    EXPECT_EQ(paths[0]["cruisePoints"][0]["targets"], Json::array());
    EXPECT_EQ(paths[1]["cruisePoints"][0]["targets"], Json::parse(R"(["T01"])"));
    // The 15 degrees that motor 1, the vertical one, was turned to just before.
    EXPECT_EQ(paths[1]["cruisePoints"][0]["yAngle"], 15.0);
    Json options = rpc("getAvailableCruisePathOptions")["data"];
    EXPECT_EQ(options["nextPathId"], 7);
    EXPECT_EQ(options["paths"][1]["points"][0]["targetCount"], 1);
    EXPECT_EQ(rpc("setTargetCruisePath", R"({"cruisingPath":2,"cruisingPoint":0,"targets":["nope"]})")["code"], "404");

    EXPECT_EQ(rpc("setCruisePathConfig", R"([{"cruisingPath":2,"order":7,"enabled":false}])")["code"], "200");
    // Path 2 is still the second entry after its order became 7.
    EXPECT_EQ(rpc("getCruisePaths")["data"][1]["order"], 7);
    EXPECT_EQ(
        rpc("removeTargetCruisePath", R"({"cruisingPath":2,"cruisingPoint":0,"targets":["T01"]})")["code"], "200");
    // Taken off its point, T01 stays in the target list and just loses its path.
    EXPECT_TRUE(rpc("getTargets")["data"]["targets"][0]["cruisingPath"].is_null());
    // With point and targets null the path itself is removed, which the count of four below
    // checks.
    EXPECT_EQ(
        rpc("removeTargetCruisePath", R"({"cruisingPath":2,"cruisingPoint":null,"targets":null})")["code"], "200");
    EXPECT_EQ(rpc("getCruisePaths")["data"].size(), 4u);
    EXPECT_EQ(rpc("rebootMotor", R"({"motorId":null})")["code"], "200");
}

// A motor that the model lacks must be absent from the reply, not reported as 0, so the test looks
// for the keys and not for values.
TEST_F(DeviceSimulatorTest, MotorAnglesNameOnlyTheModelsMotors)
{
    struct Case {
        const char* model;
        bool motor1;
        bool motor2;
    };
    // Each round replaces the simulator. Z5 has to stay the last case, because the checks after
    // the loop use the simulator it leaves running.
    for (const Case& c : {Case {"J3", true, true}, Case {"J4R", true, true}, Case {"Z5", false, true}}) {
        SCOPED_TRACE(c.model);
        start(QString::fromLatin1(c.model));
        const Json data = rpc("getMotorAngle")["data"];
        EXPECT_EQ(data.contains("motorId1Angle"), c.motor1);
        EXPECT_EQ(data.contains("motorId2Angle"), c.motor2);
    }
    // Z5 refuses its missing vertical motor; its horizontal one turns over time and is
    // read on its way.
    EXPECT_EQ(rpc("wyMoveMotor", R"({"motorId":1,"angle":10,"vel":1})")["code"], "400");
    EXPECT_EQ(rpc("wyMoveMotor", R"({"motorId":2,"angle":90,"vel":1})")["code"], "200");
    EXPECT_LT(rpc("getMotorAngle")["data"]["motorId2Angle"].get<double>(), 90.0);
    // The target is the commanded end of the turn and is set at once, while the angle read above
    // is still on its way there.
    EXPECT_DOUBLE_EQ(sim->device().motorTarget(2), 90.0);
}

// Switches the model of a running simulator, so the same address keeps answering while the
// targets, lights and calibrations behind it are rebuilt.
TEST_F(DeviceSimulatorTest, AnotherModelRebuildsCamerasTargetsAndLights)
{
    start(QStringLiteral("M4R"));
    sim->setModel(QStringLiteral("m3"));
    // The lower-case name given above is reported in upper case.
    EXPECT_EQ(sim->device().model(), QStringLiteral("M3"));
    // The four targets of the M4R are down to two, so none of the earlier model's extra ones is
    // left over.
    EXPECT_EQ(targetIds(rpc("getTargets")), (QStringList {"T01", "T02"}));
    EXPECT_EQ(rpc("getInfraRedPWM")["data"]["lights"].size(), 1u);
    EXPECT_EQ(rpc("getAttribute")["data"]["client"]["cameraFactoryCalibrations"].size(), 1u);

    sim->setModel(QStringLiteral("J4R8Q"));
    EXPECT_EQ(targetIds(rpc("getTargets")).size(), 4);
    EXPECT_EQ(rpc("getMotorAngle")["code"], "200");
    EXPECT_EQ(sim->device().pictureSize(), QSize(2560, 1440));
    sim->setDeviceId(QStringLiteral("WYNEW"));
    // Reads the attributes by a plain GET, which must show the new id just as the RPC calls do.
    EXPECT_EQ(
        http(QStringLiteral("GET"), QStringLiteral("/api/attribute")).json()["data"]["client"]["deviceId"], "WYNEW");
    EXPECT_EQ(http(QStringLiteral("GET"), QStringLiteral("/api/device_profile")).json()["data"]["model"], "J4R8Q");
}

TEST_F(DeviceSimulatorTest, UnsetModelsAreReportedAsStoredWithOneCamera)
{
    start(QStringLiteral("M4R"));
    // Neither form may be replaced by a default name in the reply, while cameras and targets still
    // need a usable set: one calibration and two targets.
    for (const QString& unset : {QStringLiteral(""), QStringLiteral("Undefined")}) {
        sim->setModel(unset);
        EXPECT_EQ(rpc("getAttribute")["data"]["client"]["model"], unset.toStdString());
        EXPECT_EQ(rpc("getAttribute")["data"]["client"]["cameraFactoryCalibrations"].size(), 1u);
        EXPECT_EQ(targetIds(rpc("getTargets")), (QStringList {"T01", "T02"}));
    }
}

TEST_F(DeviceSimulatorTest, AnswersDnsSdAndRecordQueriesOnItsPort)
{
    start(QStringLiteral("Z5"));
    DnsSdQuerier::Options options;
    // Sends the questions straight to the simulator on loopback instead of to the multicast group;
    // its DNS-SD answers come from the same port number as its HTTP service.
    options.destination = QHostAddress(QHostAddress::LocalHost);
    options.port = sim->port();
    options.window = 300ms;
    DnsSdQuerier querier(options);
    querier.start();
    // First step of the usual DNS-SD chain: the PTR answer names the service instance, and that
    // name is then asked for its SRV (port) and TXT (id and model) records.
    const QList<DnsRecord> answers
        = runTask(querier.lookup(DnsName::fromText(QStringLiteral("_wydevice._tcp.local")), DnsType::PTR));
    ASSERT_FALSE(answers.isEmpty());
    const QList<DnsRecord> srv = runTask(querier.lookup(answers[0].ptr()->target, DnsType::SRV));
    ASSERT_FALSE(srv.isEmpty());
    EXPECT_EQ(srv[0].srv()->port, sim->port());
    const QList<DnsRecord> txt = runTask(querier.lookup(answers[0].ptr()->target, DnsType::TXT));
    ASSERT_FALSE(txt.isEmpty());
    EXPECT_TRUE(txt[0].txt()->strings.contains("deviceId=WYTEST0001"));
    EXPECT_TRUE(txt[0].txt()->strings.contains("deviceModel=Z5"));

    const Json page = rpc("getDisplacementRecords", R"({"targetId":"T01","limit":10})");
    // The limit cuts the page to 10 records but not the total, which is the recordsPerTarget set
    // in start().
    EXPECT_EQ(page["data"]["total"], 120);
    EXPECT_EQ(page["data"]["records"].size(), 10u);
    // An unknown target counts zero records and is not an error.
    EXPECT_EQ(rpc("getDisplacementRecords", R"({"targetId":"T99","limit":0})")["data"]["total"], 0);
}

TEST_F(DeviceSimulatorTest, DnsSdAlsoAnnouncesTheDevicesItIsGiven)
{
    // A demo's second motorised device, reachable only through this simulator's answers.
    devicesim::DeviceSimOptions options;
    options.model = QStringLiteral("J3");
    options.deviceId = QStringLiteral("WYTEST0001");
    DnsSdResponderDevice other;
    other.deviceId = QStringLiteral("WYOTHER2");
    other.model = QStringLiteral("J4R");
    // This port is just announced: the test compares the number and never connects to it.
    other.port = 18997;
    options.dnsSdAlso.append(other);
    // Built by hand, since start() has no way to pass a further device to announce.
    sim = std::make_unique<DeviceSimulator>(options);
    ASSERT_NE(sim->start(), 0);
    DnsSdQuerier::Options query;
    query.destination = QHostAddress(QHostAddress::LocalHost);
    query.port = sim->port();
    query.window = 300ms;
    DnsSdQuerier querier(query);
    querier.start();
    const QList<DnsRecord> answers
        = runTask(querier.lookup(DnsName::fromText(QStringLiteral("_wydevice._tcp.local")), DnsType::PTR));
    // The simulator's own entry and the given one. The loop below looks up each instance by its
    // own name, so both must resolve.
    ASSERT_EQ(answers.size(), 2);
    QList<quint16> ports;
    for (const DnsRecord& answer : answers) {
        const QList<DnsRecord> srv = runTask(querier.lookup(answer.ptr()->target, DnsType::SRV));
        ASSERT_FALSE(srv.isEmpty());
        ports << srv[0].srv()->port;
    }
    std::sort(ports.begin(), ports.end());
    // The answers may come in either order, so both sides are sorted. The simulator's port can lie
    // on either side of 18997: 40000 gives {18997, 40000}, 9000 gives {9000, 18997}.
    EXPECT_EQ(ports, (QList<quint16> {std::min<quint16>(sim->port(), 18997), std::max<quint16>(sim->port(), 18997)}));
}

// Sets one fault at a time and resets the switches before the next, as a switch left on would
// spoil the following step. The simulator itself stays the same, so its request log grows until
// the count at the end.
TEST_F(DeviceSimulatorTest, FaultSwitches)
{
    start(QStringLiteral("M4R"));
    sim->faults().numericCode = true;
    // The number 200, where the same call normally answers with the string "200".
    EXPECT_EQ(rpc("getWifi")["code"], 200);
    sim->faults() = {};

    sim->faults().httpStatus = 500;
    sim->faults().errorKey = QStringLiteral("error");
    sim->faults().errorText = QStringLiteral("broken");
    HttpResult failed = http(QStringLiteral("POST"), QStringLiteral("/api/rpc"), R"({"method":"getWifi","params":{}})");
    EXPECT_EQ(failed.status, 500);
    // The body is the chosen key and text alone, without the usual code and data.
    EXPECT_EQ(failed.json(), Json::parse(R"({"error":"broken"})"));
    sim->faults() = {};

    sim->faults().refusalCode = QStringLiteral("503");
    sim->faults().onlyMethods = {QStringLiteral("reboot")};
    // The refusal is limited to the listed method, so getWifi still succeeds while it is switched
    // on.
    EXPECT_EQ(rpc("getWifi")["code"], "200");
    EXPECT_EQ(rpc("reboot")["code"], "503");
    sim->faults() = {};

    // Plain requests are named by their path, or by verb and path.
    sim->faults().httpStatus = 500;
    // An entry with a verb matches that verb and path; an entry with the path alone matches other
    // verbs too, here a POST.
    sim->faults().onlyMethods = {QStringLiteral("GET /api/config/cloud"), QStringLiteral("/api/device_profile")};
    EXPECT_EQ(http(QStringLiteral("GET"), QStringLiteral("/api/config/cloud")).status, 500);
    EXPECT_EQ(http(QStringLiteral("GET"), QStringLiteral("/api/cloud/status")).status, 200);
    EXPECT_EQ(http(QStringLiteral("POST"), QStringLiteral("/api/device_profile"), R"({"model":"M4R"})").status, 500);
    // Still answered, because the path of the RPC calls is not in the list.
    EXPECT_EQ(rpc("getWifi")["code"], "200");
    sim->faults() = {};

    sim->faults().delay = 300ms;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(rpc("wake")["data"]["success"], true);
    // 20 ms under the set delay, as a timer may fire slightly early.
    EXPECT_GE(timer.elapsed(), 280);
    sim->faults() = {};

    sim->faults().noAnswer = true;
    // The client gives up after 300 ms instead of the usual 5 s, which keeps this step short.
    EXPECT_EQ(http(QStringLiteral("GET"), QStringLiteral("/api/cloud/status"), {}, 300).error,
        QNetworkReply::OperationCanceledError);
    sim->faults() = {};

    // A reply set for a method is sent in place of the device's own; the raw one after it is sent
    // as plain text without being parsed.
    sim->setReply(QStringLiteral("getWifi"), Json::parse(R"({"code":"200","data":null})"));
    EXPECT_TRUE(rpc("getWifi")["data"].is_null());
    sim->setRawReply(QStringLiteral("getWifi"), "not json");
    const HttpResult text
        = http(QStringLiteral("POST"), QStringLiteral("/api/rpc"), R"({"method":"getWifi","params":{}})");
    EXPECT_EQ(text.body, QByteArray("not json"));
    EXPECT_TRUE(text.contentType.startsWith("text/plain"));
    sim->setReply(QStringLiteral("getWifi"), std::nullopt);

    sim->setRefuseConnections(true);
    EXPECT_EQ(
        http(QStringLiteral("GET"), QStringLiteral("/api/attribute")).error, QNetworkReply::ConnectionRefusedError);
    sim->setRefuseConnections(false);
    // The same address works again, so the simulator came back on its old port.
    EXPECT_EQ(http(QStringLiteral("GET"), QStringLiteral("/api/attribute")).status, 200);

    // A reboot answers, then refuses connections for a while, then comes back idle.
    EXPECT_EQ(rpc("wyReboot")["code"], "200");
    // The answer to the reboot arrives before the port closes, so the closing has to be waited
    // for. The second wait covers the 200 ms of downtime set in start().
    EXPECT_TRUE(testsupport::waitUntil([&] { return sim->refusingConnections(); }, 1s));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !sim->refusingConnections(); }, 2s));
    EXPECT_EQ(
        http(QStringLiteral("GET"), QStringLiteral("/api/attribute")).json()["data"]["client"]["wyDeviceStatus"], "2");

    // Failed and replaced answers count too: one getWifi each with the numeric code, the 500, the
    // refusal limited to reboot, the path list, the null data and the raw text make 6.
    EXPECT_EQ(sim->rpcRequests(QStringLiteral("getWifi")).size(), 6);
}

// On the plain endpoints a refusal is also told in the body: the HTTP status stays 200 and the
// code is "400", so checking the status alone would miss it.
TEST_F(DeviceSimulatorTest, ABodyOfTheWrongFormIsRefusedOnThePlainEndpointsToo)
{
    start(QStringLiteral("M4R"));
    const HttpResult reply = http(
        QStringLiteral("POST"), QStringLiteral("/api/config/cloud"), R"({"cloud1":{"enabled":"yes"},"cloud2":{}})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json()["code"], "400");
    EXPECT_EQ(http(QStringLiteral("GET"), QStringLiteral("/api/cloud/status")).json()["data"]["cloud2"], false);
}

// Each row of the fault table sets its own switch, and without its flag a switch keeps
// the default the row shows in the help.
TEST(DeviceSimBoundsTest, TheRequestLogAndThePushQueueStayBounded)
{
    devicesim::DeviceSimOptions options;
    options.dnsSd = false;
    options.keptRequests = 5;
    DeviceSimulator sim(options);
    ASSERT_NE(sim.start(), 0);
    for (int i = 0; i < 8; ++i) {
        runTask(request(sim.baseUrl() + QStringLiteral("/api/rpc"), "POST",
            QByteArray(R"({"method":"getWifi","params":{"n":)") + QByteArray::number(i) + "}}", 5000));
    }
    ASSERT_EQ(sim.requests().size(), 5);
    // Requests 0 to 7 were sent and five are kept, 3 to 7, so the first one left carries 3.
    EXPECT_EQ(sim.requests().constFirst().params["n"], 3) << "the oldest go";

    // A push client that stops reading: frames beyond the queue bound are dropped for it.
    QTcpSocket client;
    // Qt stops reading from the socket once 1024 bytes wait unread. The connection then fills up,
    // and further frames have to queue in the simulator.
    client.setReadBufferSize(1024);
    client.connectToHost(QHostAddress::LocalHost, sim.port());
    ASSERT_TRUE(client.waitForConnected(5000));
    // The WebSocket handshake is written by hand on a plain socket, because a WebSocket client
    // would read the frames and the queue would never fill.
    client.write("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    // Pushes start after the simulator counts the connection; a frame sent earlier would have no
    // client to queue for.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.pushConnectionCount() == 1; }));
    const QByteArray frame(1024 * 1024, 'x');
    // Stops at the first dropped frame. The limit of 100 frames of 1 MiB makes a queue without a
    // bound fail the check below instead of growing forever, and the short turn of the event loop
    // lets the simulator write to its sockets.
    for (int i = 0; i < 100 && sim.framesDropped() == 0; ++i) {
        sim.pushText(frame);
        testsupport::spinEventLoop(std::chrono::milliseconds(1));
    }
    EXPECT_GT(sim.framesDropped(), 0);
}

// Checks the fault table against the settings it fills, so a row added with a copied flag, a
// copied setter or an outdated default fails here.
TEST(DeviceSimFaultTable, EveryFlagSetsItsOwnSwitchAndShowsTheRealDefault)
{
    using devicesim::SimFaultSettings;
    SimFaultSettings fromDefaults;
    QStringList flags;
    QList<SimFaultSettings> changed;
    for (const devicesim::SimFaultSwitch& row : devicesim::kSimFaultSwitches) {
        // Skips the rows that take no value or show an empty default, as they have no default to
        // apply.
        if (row.valueName && *row.defaultValue) {
            row.apply(fromDefaults, QString::fromLatin1(row.defaultValue));
        }
        EXPECT_FALSE(flags.contains(QLatin1String(row.flag))) << row.flag;
        flags << QLatin1String(row.flag);
        SimFaultSettings one;
        // Applied to fresh settings, so the difference from the defaults is this row's work. The
        // value serves number and text switches alike; a switch whose default was 17 would seem to
        // set nothing.
        row.apply(one, QStringLiteral("17"));
        EXPECT_FALSE(one == SimFaultSettings {}) << row.flag << " sets nothing";
        // Two rows that write the same field with 17 give equal settings, which is how a copied
        // setter shows.
        EXPECT_FALSE(changed.contains(one)) << row.flag << " sets what another flag sets";
        changed << one;
    }
    // Applying the shown defaults must change nothing; a default that differs from the real one
    // would leave its trace here.
    EXPECT_TRUE(fromDefaults == SimFaultSettings {});
}

// Runs the simulator as a program of its own, to check that flags from the command line reach the
// device behind the HTTP server.
TEST(DeviceSimProgram, FaultFlagsReachTheDevice)
{
    QProcess program;
    program.setProgram(QStringLiteral(WY_DEVICE_SIM_EXE));
    program.setArguments(
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--no-dnssd"), QStringLiteral("--refusal-code"),
            QStringLiteral("503"), QStringLiteral("--only-methods"), QStringLiteral("reboot"),
            QStringLiteral("--numeric-code"), QStringLiteral("--reported-device-id"), QStringLiteral("WYOTHER")});
    program.start();
    ASSERT_TRUE(program.waitForStarted(5000));
    // The program prints its line once it listens, so a complete line means that the port is known
    // and open.
    ASSERT_TRUE(testsupport::waitUntil([&] { return program.canReadLine(); }, 20s));
    const QString line = QString::fromUtf8(program.readLine()).trimmed();
    const QString base
        = QStringLiteral("http://127.0.0.1:") + line.section(QLatin1Char(':'), 1).section(QLatin1Char(' '), 0, 0);
    const auto rpc = [&](const char* method) {
        const QByteArray body = QByteArray(R"({"method":")") + method + R"(","params":{}})";
        return runTask(request(base + QStringLiteral("/api/rpc"), "POST", body, 5000)).json();
    };
    // The numeric code applies to getWifi as well: the method list limits the refusal, not the
    // form of the code.
    EXPECT_EQ(rpc("getWifi")["code"], 200);
    EXPECT_EQ(rpc("reboot")["code"], 503);
    EXPECT_EQ(
        runTask(request(base + QStringLiteral("/api/attribute"), "GET", {}, 5000)).json()["data"]["client"]["deviceId"],
        "WYOTHER");
    program.terminate();
    // Lets the program end by itself; the QProcess destructor would kill one that is still
    // running.
    EXPECT_TRUE(program.waitForFinished(5000));
}

TEST(DeviceSimProgram, ServesOnTheGivenPortWithTheGivenModel)
{
    QProcess program;
    program.setProgram(QStringLiteral(WY_DEVICE_SIM_EXE));
    program.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--model"),
        QStringLiteral("J4R"), QStringLiteral("--device-id"), QStringLiteral("WYPROC1"), QStringLiteral("--no-dnssd")});
    program.start();
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return program.canReadLine(); }, 20s));
    const QString line = QString::fromUtf8(program.readLine()).trimmed();
    // Stops the test on any other first line, since the port cut from it below would be
    // meaningless.
    ASSERT_TRUE(line.startsWith(QStringLiteral("device-sim listening on 127.0.0.1:"))) << line.toStdString();
    const QString port = line.section(QLatin1Char(':'), 1).section(QLatin1Char(' '), 0, 0);
    const HttpResult reply
        = runTask(request(QStringLiteral("http://127.0.0.1:%1/api/attribute").arg(port), "GET", {}, 5000));
    const Json client = reply.json()["data"]["client"];
    EXPECT_EQ(client["deviceId"], "WYPROC1");
    EXPECT_EQ(client["model"], "J4R");
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(5000));
}

} // namespace

TEST(DeviceSimTargetEvents, ReferencePointResultsCanBeDelayedOrWithheldAndCalibrationsCanFail)
{
    // Used without a server: call() returns the pushes with their delays as data, so a delay of 16
    // s is checked without waiting for it.
    devicesim::SimDevice device;
    const Json init = Json {{"targets", Json::array({Json {{"targetId", "T01"}}})}};
    struct Case {
        std::optional<int> delay;
        int results; // pushed "TargetCalcRefPointResult" frames
        int delayMs;
    };
    // Without a set delay the result follows after 300 ms, a positive value is taken as it is, and
    // -1 withholds the result although the call itself still answers "200".
    for (const Case& c : {Case {std::nullopt, 1, 300}, Case {16000, 1, 16000}, Case {-1, 0, 0}}) {
        device.setRefPointResultDelayMs(c.delay);
        const devicesim::RpcResult result = device.call(QStringLiteral("initRefTargets"), init);
        EXPECT_EQ(result.reply["code"], "200");
        int results = 0;
        for (const devicesim::SimPush& push : result.pushes) {
            if (push.frame["Event"]["eventType"] == "TargetCalcRefPointResult") {
                ++results;
                EXPECT_EQ(push.delayMs, c.delayMs);
            }
        }
        // The -100 just labels the case without a set delay in a failure message, apart from the
        // real -1.
        EXPECT_EQ(results, c.results) << c.delay.value_or(-100);
    }

    device.setFactoryCalibrationFails(true);
    const devicesim::RpcResult failed = device.call(QStringLiteral("wyFactoryCalibration"), Json {{"cameraId", 0}});
    // Stops here when there is no push, as first() needs an element. A failed calibration still
    // reports back, with status false.
    ASSERT_EQ(failed.pushes.size(), 1);
    EXPECT_EQ(failed.pushes.first().frame["Event"]["data"]["status"], false);

    const Json event = device.eventFrame(QStringLiteral("CalibrationRequired"), QStringLiteral("camera moved"));
    EXPECT_EQ(event["Event"]["eventType"], "CalibrationRequired");
    EXPECT_EQ(event["Event"]["msg"], "camera moved");
}

TEST(DeviceSimCruise, SeedHoldsRepeatedOrdersAndAnOrphanAnd720AnswersAsChosen)
{
    devicesim::SimDeviceOptions o;
    o.model = QStringLiteral("J3");
    devicesim::SimDevice device(o);
    const Json paths = device.call(QStringLiteral("getCruisePaths"), Json {{"includeTargets", false}}).reply["data"];
    QList<std::int64_t> primaryOrders;
    bool orphan = false;
    // A path without fallbackFor is a primary one, and the list keeps their orders as they come,
    // so {1, 1} means two primaries that share an order.
    for (const Json& path : paths) {
        if (path["fallbackFor"].is_null())
            primaryOrders << path["order"].get<std::int64_t>();
        else if (path["fallbackFor"] == 9)
            orphan = true;
    }
    EXPECT_EQ(primaryOrders, (QList<std::int64_t> {1, 1}));
    EXPECT_TRUE(orphan);

    const Json request = Json::parse(R"({"cameraTargets":[{"duration":5,"cameraId":0,"targets":[{"cameraId":0,
        "targetId":"T01","actualMeasureDistance":50.0,"roi":{"x":10,"y":10,"width":100,"height":100},
        "reInstall":false,"isBasePoint":false}],"infraRedPWM":50,"speed":300,"direction":"Left","gainX":0,"gainY":0,
        "cruisingPathIndex":1,"cruisingPointIndex":0}],"transitionPointDetectionCameraId":0})");
    struct Case {
        const char* mode;
        // Kept as Json so that the comparison includes the type: the string "200" and the number
        // 200 are different cases.
        Json code;
        int events;
    };
    // The three successful forms push one result each, while "500" pushes none, so a client
    // waiting for the event after that answer would wait in vain.
    for (const Case& c :
        {Case {"200", "200", 1}, Case {"0", "0", 1}, Case {"500", "500", 0}, Case {"numeric", 200, 1}}) {
        device.setReply720(QString::fromLatin1(c.mode));
        const devicesim::RpcResult result = device.call(QStringLiteral("wyCalculateRefTargets720View"), request);
        EXPECT_EQ(result.reply["code"], c.code) << c.mode;
        int events = 0;
        for (const devicesim::SimPush& push : result.pushes) {
            if (push.frame["Event"]["eventType"] == "TargetCalcRefPointResult") {
                ++events;
                // The event spells the key target_id, unlike the targetId of the request.
                EXPECT_EQ(push.frame["Event"]["data"]["successfulTargets"][0]["target_id"], "T01");
            }
        }
        EXPECT_EQ(events, c.events) << c.mode;
    }
    // The device is still in the numeric mode of the last case, yet a request without camera
    // targets is refused with the string "400".
    EXPECT_EQ(device.call(QStringLiteral("wyCalculateRefTargets720View"), Json::object()).reply["code"], "400");
}
