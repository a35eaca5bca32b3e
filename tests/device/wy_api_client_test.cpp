// The device API client against the simulated device: the envelope of every wrapper,
// the result kinds, the route chosen at send time, the wait for a base address, and
// failures (with their log lines, which never show a secret).
#include "core/log.h"
#include "device/device_call_error.h"
#include "device/j3_wy_api_client.h"
#include "device/wy_api_client.h"
#include "device_simulator.h"
#include "support/coro_test.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QTimer>

#include <functional>

using namespace std::chrono_literals;
using devicesim::DeviceSimulator;
using testsupport::runTask;

namespace {

// Drives the device client and its J3 extension against a simulated device, with a fake platform
// link for the second route. The fixture gives each test a new simulator and client, points the
// client at the simulator and clears the log. A test scripts replies or faults, runs a coroutine
// to its end with runTask, and then checks the result, the requests the simulator recorded and the
// log history. Scripted replies and faults stay in force until they are replaced or reset, so the
// order of steps within a test matters.
template <typename T> QCoro::Task<> drop(QCoro::Task<T> task)
{
    // The result is thrown away but an exception passes through unchanged, so tables of calls with
    // different result types can share one signature and still see failures. The task is moved
    // because it cannot be copied.
    co_await std::move(task);
}

// The platform side of the client for route tests: records what it is asked to post
// and answers as the platform's two-way RPC would.
class FakePlatformLink : public DevicePlatformLink {
public:
    // Open to the tests, which switch it off to take the platform route away.
    bool signedIn = true;
    // Path and body of each post in the order sent; its size tells whether a call took this route
    // at all.
    QList<std::pair<QString, QByteArray>> posts;

    bool authenticated() const override { return signedIn; }

    // Path and body come by value, so the coroutine owns them for as long as it runs.
    QCoro::Task<DeviceHttpResponse> post(QString path, QByteArray body) override
    {
        posts.append({path, body});
        // The "via" field marks the answer, which lets a test prove that the reply it holds came
        // through the platform.
        co_return DeviceHttpResponse::fromReply(
            200, "application/json", R"({"code":"200","msg":"success","data":{"via":"platform"}})");
    }
};

// Searches the whole history for a line with this beginning. A match may stem from any earlier
// step since the last clearLogs, so a positive answer does not tell which call logged it.
bool logged(const QString& start)
{
    for (const LogMessage& m : AppLog::historyLogs()) {
        // Only the start is compared, because many lines go on with a request, a reply or an error
        // text.
        if (m.message.startsWith(start)) {
            return true;
        }
    }
    return false;
}

class WyApiClientTest : public ::testing::Test {
protected:
    // The order counts: the simulator must be running before its address can be handed to the
    // client, and the log is cleared last so that no line from the setup can satisfy a later
    // check.
    void SetUp() override
    {
        devicesim::DeviceSimOptions options;
        options.model = QStringLiteral("J3");
        options.dnsSd = false;
        sim = std::make_unique<DeviceSimulator>(options);
        // A start that gives 0 is treated as failed. The fatal assertion in SetUp makes GoogleTest
        // skip the test body, which would otherwise run without a client.
        ASSERT_NE(sim->start(), 0);
        // The first duration limits one request, the second the wait for a base address. Later
        // tests shorten one of them at a time.
        client = std::make_unique<WyApiClient>(WyApiClient::Options {5s, 4800ms});
        client->rebase(sim->baseUrl());
        // Built on the same client object, so a rebase or a new route on `client` also applies to
        // the J3 calls.
        j3 = std::make_unique<J3WyApiClient>(*client);
        clearLogs();
    }

    // Returns the params of the latest request for a method. If there was none it gives a text
    // that no params object equals, so the comparison fails with a readable value instead of
    // reading from an empty list.
    Json lastParams(const QString& method)
    {
        const auto requests = sim->rpcRequests(method);
        return requests.isEmpty() ? Json("<not sent>") : requests.constLast().params;
    }

    // Members are destroyed in reverse order: first the J3 wrapper, then the client it was built
    // on, and the simulator last.
    std::unique_ptr<DeviceSimulator> sim;
    std::unique_ptr<WyApiClient> client;
    std::unique_ptr<J3WyApiClient> j3;
};

// Takes the first target of the stored reply and changes only its id, so requests carry a
// realistic set of fields. Tests choose the id to hit a case: a blank one, a new one, or one the
// device already holds.
Target sampleTarget(const QString& id)
{
    Json device = testsupport::readTestJson(QStringLiteral("device/get_targets.json"))["data"]["targets"][0];
    Target t = Target::fromJson(device);
    t.targetId = id;
    return t;
}

// One row of the envelope table: the RPC method expected on the wire, the wrapper call that should
// produce it, and the params it should carry.
struct EnvelopeCase {
    const char* method;
    // Takes both clients, so wrappers of either class fit in one table; each row uses the one it
    // needs.
    std::function<QCoro::Task<>(WyApiClient&, J3WyApiClient&)> call;
    // A function and not a value, so the expected params are built only when the row is checked.
    std::function<Json()> params;
};

TEST_F(WyApiClientTest, EveryWrapperSendsItsExactEnvelope)
{
    // Answers reboot with a scripted success. The request is still recorded, which the loop relies
    // on when it looks it up by method name.
    sim->setReply(QStringLiteral("reboot"), Json::parse(R"({"code":"200","msg":"success"})"));
    const Json schedule
        = testsupport::readTestJson(QStringLiteral("device/get_measure_schedule.json"))["data"]["schedule"];
    // Contains a null entry and a boolean on purpose, so optional and non-text fields take part in
    // the conversion.
    const Json netParams = Json::parse(
        R"({"interface":"eth0","mode":"static","address":"192.0.2.9","netmask":"255.255.255.0","gateway":"192.0.2.1","dns1":"192.0.2.1","dns2":null,"applyImmediately":true})");
    // Used both as the input and, unconverted, as the expected params. This row therefore also
    // checks that SetWifiParams loses nothing between fromJson and toJson.
    const Json wifiParams
        = Json::parse(R"({"wifi":true,"config":{"wlan0":{"enabled":true,"ssid":"site","password":"pw"}}})");

    WyTestParams test;
    test.cameraTargets = {WyTestCameraTarget {0, {WyTestTarget {QStringLiteral("T01"), ROI {1, 2, 3, 4, 1, 1}}}}};
    SetTargetCruisePath cruise;
    cruise.cruisingPath = 1;
    cruise.cruisingPoint = 0;
    cruise.targets = {QStringLiteral("T02")};
    cruise.basePointTarget = QStringLiteral("T02");
    RemoveTargetCruisePath remove;
    remove.cruisingPath = 1;
    remove.cruisingPoint = 0;
    remove.targets = QList<QString> {QStringLiteral("T02")};
    SetCruisePathConfigItem item;
    item.cruisingPath = 2;
    item.order = 0;
    item.enabled = true;
    WyCalculateRefTargets720View view;
    // Adds one default camera entry first, so that index 0 on the next line exists.
    view.cameraTargets = {CameraTarget {}};
    view.cameraTargets[0].targets
        = {WyCalculateRefTargets720ViewTarget {0, QStringLiteral("T01"), 20.0, ROI {1, 2, 3, 4, 1, 1}, false, true}};
    view.transitionPointDetectionCameraId = 0;

    // Wrapper and method names do not always match: setIsp sends ispCtl, saveDeviceAttributes
    // sends wySetAttributes and setNtpServer sends ntpTimeSync. A wrapper without arguments still
    // sends an empty params object. All rows run against one simulator in this order, so a row
    // meets the state that the rows before it left behind. The lambdas capture their inputs by
    // value.
    const std::vector<EnvelopeCase> cases = {
        {"getAttribute", [](WyApiClient& c, J3WyApiClient&) { return drop(c.getAttribute()); },
            [] { return Json::object(); }},
        {"getTargets", [](WyApiClient& c, J3WyApiClient&) { return drop(c.getTargets()); },
            [] { return Json::object(); }},
        {"setTarget", [](WyApiClient& c, J3WyApiClient&) { return drop(c.setTargets({sampleTarget("T01")})); },
            [] {
                // Json::array is spelled out so that the single target stays inside a list.
                return Json {{"targets", Json::array({sampleTarget("T01").convertToJson()})}};
            }},
        {"deleteTarget",
            [](WyApiClient& c, J3WyApiClient&) {
                // Both ids travel in one request, in the order given.
                return drop(c.deleteTarget({"T9", "T8"}));
            },
            [] { return Json::parse(R"({"targetIds":["T9","T8"]})"); }},
        {"addTarget", [](WyApiClient& c, J3WyApiClient&) { return drop(c.addTarget(sampleTarget("  "))); },
            [] {
                // A blank id is not sent as blank: the wrapper leaves the key out and sends the
                // other fields unchanged. The next row, with id "t1", shows that a real id is
                // kept.
                Json j = sampleTarget("  ").convertToJson();
                j.erase("targetId");
                return j;
            }},
        {"addTarget", [](WyApiClient& c, J3WyApiClient&) { return drop(c.addTarget(sampleTarget("t1"))); },
            [] { return sampleTarget("t1").convertToJson(); }},
        {"setDeviceName", [](WyApiClient& c, J3WyApiClient&) { return drop(c.setDeviceName("North")); },
            [] { return Json::parse(R"({"deviceName":"North"})"); }},
        {"wyGetLatestPicture", [](WyApiClient& c, J3WyApiClient&) { return drop(c.getLatestPicture(0)); },
            [] {
                // The caller gives only the camera; the size of 640 by 480 and the two false flags
                // are filled in by the wrapper.
                return Json::parse(R"({"cameraId":0,"resizeX":640,"resizeY":480,"inverted":false,"showROI":false})");
            }},
        {"wySetAttributes",
            [](WyApiClient& c, J3WyApiClient&) {
                // The attributes become the params as they are, with no object around them.
                return drop(c.saveDeviceAttributes(Json::parse(R"({"pwm":3000,"showROI":true})")));
            },
            [] { return Json::parse(R"({"pwm":3000,"showROI":true})"); }},
        {"ispCtl", [](WyApiClient& c, J3WyApiClient&) { return drop(c.setIsp(0, 20000, 4)); },
            [] { return Json::parse(R"({"action":"setConfig","isp":[{"cameraId":0,"expTime":20000,"gain":4}]})"); }},
        {"setNetConfig",
            [netParams](WyApiClient& c, J3WyApiClient&) {
                // The expected value goes through the same conversion as the call. The row
                // therefore shows that the wrapper sends that form untouched, not that the
                // conversion itself is right.
                return drop(c.setNetConfig(SetNetConfigParams::fromJson(netParams)));
            },
            [netParams] { return SetNetConfigParams::fromJson(netParams).toJson(); }},
        {"getNetConfig", [](WyApiClient& c, J3WyApiClient&) { return drop(c.getNetConfig()); },
            [] { return Json::object(); }},
        {"getSysTime", [](WyApiClient& c, J3WyApiClient&) { return drop(c.getSysTime()); },
            [] { return Json::object(); }},
        {"setSysTime", [](WyApiClient& c, J3WyApiClient&) { return drop(c.setSysTime("2025-03-07 09:05:03")); },
            [] { return Json::parse(R"({"dateTime":"2025-03-07 09:05:03"})"); }},
        {"ntpTimeSync", [](WyApiClient& c, J3WyApiClient&) { return drop(c.setNtpServer(std::nullopt)); },
            [] { return Json::parse(R"({"ntpServer":null})"); }},
        {"setTimeZone", [](WyApiClient& c, J3WyApiClient&) { return drop(c.setTimeZone("UTC")); },
            [] { return Json::parse(R"({"timezone":"UTC"})"); }},
        {"getAvailableTimezones", [](WyApiClient& c, J3WyApiClient&) { return drop(c.getAvailableTimezones()); },
            [] { return Json::object(); }},
        {"getWifi", [](WyApiClient& c, J3WyApiClient&) { return drop(c.getWifi()); }, [] { return Json::object(); }},
        {"setWifi",
            [wifiParams](
                WyApiClient& c, J3WyApiClient&) { return drop(c.setWifi(SetWifiParams::fromJson(wifiParams))); },
            [wifiParams] { return wifiParams; }},
        {"startMeasurement",
            [](WyApiClient& c, J3WyApiClient&) { return drop(c.startMeasurement("RoundRobin", 60, 5)); },
            [] {
                // Ties the positional arguments to their keys: 60 is the sync duration and 5 the
                // round-robin interval. Swapping the two numbers in the wrapper would be caught
                // here.
                return Json::parse(R"({"measureMode":"RoundRobin","syncMeasureDuration":60,"roundRobinInterval":5})");
            }},
        {"wyStopMeasure", [](WyApiClient& c, J3WyApiClient&) { return drop(c.wyStopMeasure(0)); },
            [] { return Json::parse(R"({"cameraId":0})"); }},
        {"getMeasureSchedule", [](WyApiClient& c, J3WyApiClient&) { return drop(c.getMeasureSchedule()); },
            [] { return Json::object(); }},
        {"setMeasureSchedule",
            [schedule](WyApiClient& c, J3WyApiClient&) {
                return drop(c.setMeasureSchedule(MeasureSchedule::fromJson(schedule)));
            },
            [schedule] {
                // The schedule is nested under a "schedule" key, unlike the attributes above,
                // which are the params themselves.
                return Json {{"schedule", MeasureSchedule::fromJson(schedule).toJson()}};
            }},
        {"clearMeasureSchedule", [](WyApiClient& c, J3WyApiClient&) { return drop(c.clearMeasureSchedule()); },
            [] { return Json::object(); }},
        {"wake", [](WyApiClient& c, J3WyApiClient&) { return drop(c.wake()); }, [] { return Json::object(); }},
        {"shutdown", [](WyApiClient& c, J3WyApiClient&) { return drop(c.shutdown(600)); },
            [] { return Json::parse(R"({"duration":600})"); }},
        {"reboot", [](WyApiClient& c, J3WyApiClient&) { return drop(c.reboot()); }, [] { return Json::object(); }},
        {"wyTest", [test](WyApiClient& c, J3WyApiClient&) { return drop(c.wyTest(test)); },
            [test] { return test.toJson(); }},
        {"getInfraRedPWM", [](WyApiClient& c, J3WyApiClient&) { return drop(c.getInfraRedPWM()); },
            [] { return Json::object(); }},
        {"setTargetRole",
            [](WyApiClient&, J3WyApiClient& j) {
                // The third member arrives as linkId, which ties T01 to T02.
                return drop(j.setTargetRole({SetTargetRoleTarget {"T01", "RP", QStringLiteral("T02")}}));
            },
            [] { return Json::parse(R"({"targets":[{"targetId":"T01","role":"RP","linkId":"T02"}]})"); }},
        {"setTargetCruisePath",
            [cruise](WyApiClient&, J3WyApiClient& j) { return drop(j.setTargetCruisePath(cruise)); },
            [cruise] { return cruise.toJson(); }},
        {"removeTargetCruisePath",
            [remove](WyApiClient&, J3WyApiClient& j) { return drop(j.removeTargetCruisePath(remove)); },
            [remove] { return remove.toJson(); }},
        {"getCruisePaths", [](WyApiClient&, J3WyApiClient& j) { return drop(j.getCruisePaths()); },
            [] { return Json::parse(R"({"includeTargets":false})"); }},
        {"getAvailableCruisePathOptions",
            [](WyApiClient&, J3WyApiClient& j) { return drop(j.getAvailableCruisePathOptions()); },
            [] { return Json::object(); }},
        {"setCruisePathConfig", [item](WyApiClient&, J3WyApiClient& j) { return drop(j.setCruisePathConfig({item})); },
            [] { return Json::parse(R"([{"cruisingPath":2,"order":0,"enabled":true}])"); }},
        {"getMotorAngle", [](WyApiClient&, J3WyApiClient& j) { return drop(j.getMotorAngle()); },
            [] { return Json::object(); }},
        {"rebootMotor", [](WyApiClient&, J3WyApiClient& j) { return drop(j.rebootMotor()); },
            [] { return Json::parse(R"({"motorId":null})"); }},
        {"wySetZeroPointMotor",
            [](WyApiClient&, J3WyApiClient& j) {
                // Two motor ids are sent as a list. The rebootMotor row above gives no id and has
                // to send an explicit null instead of dropping the key.
                return drop(j.wySetZeroPointMotor({1, 2}));
            },
            [] { return Json::parse(R"({"motorId":[1,2]})"); }},
        {"wyCalculateRefTargets720View",
            [view](WyApiClient&, J3WyApiClient& j) { return drop(j.wyCalculateRefTargets720View(view)); },
            [view] { return view.toJson(); }},
    };
    for (const EnvelopeCase& c : cases) {
        SCOPED_TRACE(c.method);
        // Runs the call to its end before the request is looked up. An exception from a wrapper
        // would end the whole test, so each row needs a reply that its wrapper accepts.
        runTask(c.call(*client, *j3));
        const auto requests = sim->rpcRequests(QString::fromLatin1(c.method));
        // Fatal, since the next line takes the last element. The rows after a failing one are then
        // not run.
        ASSERT_FALSE(requests.isEmpty());
        // The last request is the right one even for addTarget, which appears twice in the table.
        // `requests` has to stay alive while this reference is in use.
        const Json& body = requests.constLast().json;
        EXPECT_EQ(body.size(), 2u) << body.dump(); // only "method" and "params"
        // Compares the text and not the values, which is stricter: JSON numbers 5 and 5.0 are
        // equal as values but are written differently.
        EXPECT_EQ(body["params"].dump(), c.params().dump());
    }
}

TEST_F(WyApiClientTest, MotorAnglesAreSentWithinAFullTurn)
{
    // Angles are brought into the range from 0 up to but not including 360: -30 + 360 = 330, 725 -
    // 2 * 360 = 5, and 360 itself becomes 0.
    for (const auto& [given, sent] : std::vector<std::pair<double, double>> {{-30, 330}, {725, 5}, {360, 0}, {0, 0}}) {
        EXPECT_TRUE(runTask(j3->wyMoveMotor(WyMoveMotor {1, given, 0})));
        // The speed is expected as 0.0 and the motor id as a plain 1, because the comparison is on
        // the dumped text. The extra parentheses keep the commas inside the braces from being read
        // as macro arguments.
        EXPECT_EQ(lastParams("wyMoveMotor").dump(), (Json {{"motorId", 1}, {"angle", sent}, {"vel", 0.0}}.dump()));
    }
}

TEST_F(WyApiClientTest, ReadsEachResultKind)
{
    // Records from the simulated device's replies.
    EXPECT_EQ(runTask(client->getAttribute()).shared.wyID, sim->device().deviceId());
    // Two is the number of targets the simulated device starts with; the refusal test further down
    // relies on the same number.
    EXPECT_EQ(runTask(client->getTargets()).size(), 2);
    // Follows wlan0 without a check, as the simulator's stock configuration contains that
    // interface.
    EXPECT_EQ(runTask(client->getWifi()).config.wlan0->ssid, QStringLiteral("site-office"));
    EXPECT_EQ(runTask(client->getInfraRedPWM()).lights.size(), 1);
    EXPECT_EQ(runTask(client->getMeasureSchedule()).data.status.timezone, QStringLiteral("Asia/Shanghai"));
    EXPECT_EQ(runTask(j3->getCruisePaths()).data.size(), 5); // the stock three, a second primary path and an orphan
    EXPECT_EQ(runTask(j3->getMotorAngle()).code, QStringLiteral("200"));
    // For calls that return an optional ApiError, std::nullopt is the success value.
    EXPECT_EQ(runTask(client->startMeasurement("Sync", 0, 5)), std::nullopt);
    // Puts T01 on path 2, point 0, and the next call takes the same target off that point again,
    // so the second step builds on the first.
    EXPECT_EQ(runTask(j3->setTargetCruisePath(SetTargetCruisePath {2, 0, {QStringLiteral("T01")}})), std::nullopt);
    EXPECT_TRUE(
        runTask(j3->removeTargetCruisePath(RemoveTargetCruisePath {2, 0, QList<QString> {QStringLiteral("T01")}})));
}

TEST_F(WyApiClientTest, BooleanWrappersReadTheirReplies)
{
    // Scripts one reply for wake and runs the call, so each line below shows one body beside its
    // verdict. The reply is replaced on each use.
    const auto wakeWith = [&](const char* reply) {
        sim->setReply(QStringLiteral("wake"), Json::parse(reply));
        return runTask(client->wake());
    };
    // An explicit false inside data outweighs the code "200".
    EXPECT_FALSE(wakeWith(R"({"code":"200","data":{"success":false}})"));
    // With code "200" and no success field in data, the call counts as done.
    EXPECT_TRUE(wakeWith(R"({"code":"200","data":{}})"));
    // Without data, a success field at the top level is read instead.
    EXPECT_FALSE(wakeWith(R"({"success":false})"));
    // Only the boolean false is a failure here: the text "false" is not one, and data that is not
    // an object does not count against the reply.
    EXPECT_TRUE(wakeWith(R"({"data":"x","success":"false"})"));

    // rebootMotor looks at the code alone: "200" is enough without a message, and a success
    // message without a code is not.
    sim->setReply(QStringLiteral("rebootMotor"), Json::parse(R"({"code":"200"})"));
    EXPECT_TRUE(runTask(j3->rebootMotor()));
    sim->setReply(QStringLiteral("rebootMotor"), Json::parse(R"({"msg":"success"})"));
    EXPECT_FALSE(runTask(j3->rebootMotor()));

    // The number 200 is not the text "200" and "ok" is not "success", so nothing in this reply
    // counts as done.
    sim->setReply(QStringLiteral("wySetAttributes"), Json::parse(R"({"code":200,"msg":"ok"})"));
    EXPECT_FALSE(runTask(client->saveDeviceAttributes(Json::object())));
    EXPECT_TRUE(logged(QStringLiteral("saveDeviceAttributes请求失败: ")));
    // Here the message decides: "Success" is accepted in any letter case, even next to code "500".
    sim->setReply(QStringLiteral("wySetAttributes"), Json::parse(R"({"code":"500","msg":"Success"})"));
    EXPECT_TRUE(runTask(client->saveDeviceAttributes(Json::object())));

    // This wrapper wants the exact lower-case "success", so the capital letter makes the
    // difference from the call before it.
    sim->setReply(QStringLiteral("removeTargetCruisePath"), Json::parse(R"({"msg":"Success"})"));
    EXPECT_FALSE(runTask(j3->removeTargetCruisePath(RemoveTargetCruisePath {1})));
    // The numeric code does not count, but the exact "success" carries the reply.
    sim->setReply(QStringLiteral("setCruisePathConfig"), Json::parse(R"({"code":200,"msg":"success"})"));
    EXPECT_TRUE(runTask(j3->setCruisePathConfig({})));

    // Code "200" alone gives no error. The refused reply after it gives an ApiError without a
    // message: its msg text is not taken over, unlike the text of an HTTP 500 in the measurement
    // test below.
    sim->setReply(QStringLiteral("setTargetCruisePath"), Json::parse(R"({"code":"200"})"));
    EXPECT_EQ(runTask(j3->setTargetCruisePath({})), std::nullopt);
    sim->setReply(QStringLiteral("setTargetCruisePath"), Json::parse(R"({"code":"500","msg":"no such point"})"));
    EXPECT_EQ(runTask(j3->setTargetCruisePath({})), ApiError {});
}

// A reply that arrives but cannot be read must raise an error that starts with the method or the
// JSON path, so a log reader can tell which call it belongs to.
TEST_F(WyApiClientTest, ReadingWrappersNameTheCallWhoseReplyTheyCannotRead)
{
    struct Case {
        const char* method;
        // Kept as raw text because one of the bodies, ok, is not valid JSON and has to reach the
        // client byte for byte.
        const char* reply; // body text, sent as JSON
        std::function<QCoro::Task<>(WyApiClient&, J3WyApiClient&)> run;
        const char* error;
    };
    // An absent data and a null data are different failures: the first is reported as missing, the
    // second as a JSON read failure at the path getWifi.data. The last three rows answer with
    // plain text or a list, where there is no object to look into.
    const std::vector<Case> cases {
        {"getAttribute", R"({"code":"200"})", [](WyApiClient& c, J3WyApiClient&) { return drop(c.getAttribute()); },
            R"(getAttribute: the reply has no "data")"},
        {"getWifi", R"({"code":"200","data":null})", [](WyApiClient& c, J3WyApiClient&) { return drop(c.getWifi()); },
            "JSON read failed at getWifi.data"},
        {"setWifi", R"({"code":"200"})",
            [](WyApiClient& c, J3WyApiClient&) { return drop(c.setWifi(SetWifiParams {})); },
            R"(setWifi: the reply has no "data")"},
        {"getInfraRedPWM", R"({"code":"200","data":[1]})",
            [](WyApiClient& c, J3WyApiClient&) { return drop(c.getInfraRedPWM()); },
            R"(getInfraRedPWM: the reply has no "data" object)"},
        {"getNetConfig", "ok", [](WyApiClient& c, J3WyApiClient&) { return drop(c.getNetConfig()); },
            "getNetConfig: the device's reply is not a JSON object"},
        {"getMeasureSchedule", "[1]", [](WyApiClient& c, J3WyApiClient&) { return drop(c.getMeasureSchedule()); },
            "getMeasureSchedule: the device's reply is not a JSON object"},
        {"getMotorAngle", "[1]", [](WyApiClient&, J3WyApiClient& j) { return drop(j.getMotorAngle()); },
            "getMotorAngle: the device's reply is not a JSON object"},
    };
    for (const Case& c : cases) {
        // The content type claims JSON for each body, so the client tries to decode even those
        // that are not.
        sim->setRawReply(QString::fromLatin1(c.method), c.reply, "application/json");
        try {
            runTask(c.run(*client, *j3));
            ADD_FAILURE() << c.method << ": expected a failure";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8(c.error)))
                << c.method << ": " << e.what();
        }
    }
}

TEST_F(WyApiClientTest, GetTargetsSkipsWhatItCannotReadAndNeedsADataObject)
{
    // One readable target stands between two kinds of bad element: a bare number, and an object
    // whose role has the wrong type.
    sim->setReply(QStringLiteral("getTargets"), Json::parse(R"({"code":"200","data":{"targets":[
        {"targetId":"A","roi":{"x":1,"y":2,"width":3,"height":4}}, 5, {"targetId":"B","role":5}]}})"));
    const QList<Target> targets = runTask(client->getTargets());
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets[0].targetId, QStringLiteral("A"));
    int skipped = 0;
    for (const LogMessage& m : AppLog::historyLogs()) {
        skipped += m.message.startsWith(QStringLiteral("反序列化标靶失败:")) ? 1 : 0;
    }
    EXPECT_EQ(skipped, 4); // the element, then the error, for each of the two
    // The logged length counts the targets that were read, not the three elements in the reply.
    EXPECT_TRUE(logged(QStringLiteral("getTargets-len:1")));

    // Data without targets, or with targets that are not a list, reads as a device with no
    // targets. A reply without data is an error, so a broken answer is not mistaken for an empty
    // device.
    sim->setReply(QStringLiteral("getTargets"), Json::parse(R"({"code":"200","data":{}})"));
    EXPECT_TRUE(runTask(client->getTargets()).isEmpty());
    sim->setReply(QStringLiteral("getTargets"), Json::parse(R"({"code":"200","data":{"targets":{}}})"));
    EXPECT_TRUE(runTask(client->getTargets()).isEmpty());
    sim->setReply(QStringLiteral("getTargets"), Json::parse(R"({"code":"200"})"));
    EXPECT_THROW(runTask(client->getTargets()), DeviceCallError);
}

TEST_F(WyApiClientTest, GetTargetsRefusesMoreTargetsThanADeviceHolds)
{
    // Writes the reply text by hand, with a comma before each target but the first; count is the
    // number of copies of the same target text.
    const auto reply = [](int count, const QByteArray& target) {
        QByteArray body = R"({"code":"200","data":{"targets":[)";
        for (int i = 0; i < count; ++i) {
            body += (i ? "," : "") + target;
        }
        return body + "]}}";
    };
    // Expected errors are compared in full here, not by their beginning.
    const struct {
        const char* name;
        QByteArray body;
        const char* error; // nullptr: the targets are read
    } cases[] = {
        // 1.4 million empty targets in 4 MB: refused where the parse passes the value
        // limit of a device's reply.
        {"emptyTargetsIn4MB", reply(1'398'000, "{}"), "The device's reply holds more than 200000 values (HTTP 200)"},
        {"beyondTheCount", reply(1001, "{}"),
            "getTargets: the device lists 1001 targets, more than the 1000 it can hold"},
        {"atTheCount", reply(1000, R"({"targetId":"A"})"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the size of the test data. The largest body has 1,398,000 targets of two
        // characters plus commas and the surrounding object, 4,194,035 bytes in all, just below 4
        // MiB, which is 4,194,304.
        ASSERT_LT(c.body.size(), 4 * 1024 * 1024);
        sim->setRawReply(QStringLiteral("getTargets"), c.body, "application/json");
        try {
            const QList<Target> targets = runTask(client->getTargets());
            // Reached only when the reply was read, so a row that names an error fails at this
            // point.
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(targets.size(), 1000);
        } catch (const DeviceCallError& e) {
            // Replaces a null pointer with a text that matches no message, because comparing a
            // std::string with a null C string is undefined behaviour.
            EXPECT_EQ(e.message().toStdString(), c.error ? c.error : "<read>");
        }
    }
}

// These wrappers hand failures back as values, so a caller has to look at the result; with these
// failures it will not see an exception.
TEST_F(WyApiClientTest, MeasurementCallsTurnFailuresIntoApiErrors)
{
    // Code "0" counts as success for a measurement call, although the general reply checks refuse
    // it.
    sim->setReply(QStringLiteral("startMeasurement"), Json::parse(R"({"code":"0"})"));
    EXPECT_EQ(runTask(client->startMeasurement("Sync", 0, 5)), std::nullopt);
    // The blank msg and the empty message are passed over, and the text comes from error.
    sim->setReply(
        QStringLiteral("startMeasurement"), Json::parse(R"({"code":"500","msg":" ","message":"","error":"busy"})"));
    EXPECT_EQ(runTask(client->startMeasurement("Sync", 0, 5)), ApiError {QStringLiteral("busy")});
    // A reply that is plain text is a failure with no message to show.
    sim->setRawReply(QStringLiteral("wyStopMeasure"), "ok");
    EXPECT_EQ(runTask(client->wyStopMeasure(0)), ApiError {});
    // Takes the scripted reply away again, so that the faults set below decide the answer.
    sim->setReply(QStringLiteral("startMeasurement"), std::nullopt);

    // HTTP 500 with the text under "msg", "message" or "error".
    for (const char* key : {"msg", "message", "error"}) {
        // All three fault fields are set anew in each round and stay set for both calls, so the
        // two wrappers meet the same failure.
        sim->faults().httpStatus = 500;
        sim->faults().errorKey = QString::fromLatin1(key);
        sim->faults().errorText = QStringLiteral("overheated");
        EXPECT_EQ(runTask(client->startMeasurement("Sync", 0, 5)), ApiError {QStringLiteral("overheated")}) << key;
        // The J3 call takes its message from the failed HTTP reply in the same way. A wrapper that
        // let the transport error through would end the test here.
        EXPECT_EQ(runTask(j3->setTargetCruisePath({})), ApiError {QStringLiteral("overheated")}) << key;
    }
    EXPECT_TRUE(logged(QStringLiteral("Start measurement error: overheated")));
    EXPECT_TRUE(logged(QStringLiteral("setTargetCruisePath-error: ")));

    // No route at all: an ApiError with the no-route text.
    client->rebase(QString());
    // The faults above are still active, but no request leaves the client: without a base address
    // or platform link the call fails earlier, and the result holds that text and not
    // "overheated".
    EXPECT_EQ(runTask(client->wyStopMeasure(0)), ApiError {QStringLiteral("没有可用的连接方式")});
}

TEST_F(WyApiClientTest, TransportFailuresAreLoggedAndRaisedUnchanged)
{
    // Sets a failing HTTP status and puts the error text under "message". No text is given, so the
    // simulator's standard one appears in the body checked below.
    sim->faults().httpStatus = 500;
    sim->faults().errorKey = QStringLiteral("message");
    try {
        // Uses postRpc itself, so the error is seen before a wrapper can handle it.
        runTask(client->postRpc(WyApiClient::envelope("getWifi", Json::object())));
        FAIL() << "expected a transport error";
    } catch (const DeviceTransportError& e) {
        EXPECT_EQ(e.kind(), DeviceTransportError::Kind::badStatus);
        // The response is optional, since a failure may happen before any reply arrives; it must
        // be present before it is read.
        ASSERT_TRUE(e.response());
        EXPECT_EQ(e.response()->statusCode, 500);
        EXPECT_EQ(e.response()->body(), Json::parse(R"({"message":"simulated failure"})"));
    }
    // Request and response are logged as two lines, and both are needed to make sense of a failure
    // afterwards.
    EXPECT_TRUE(logged(QStringLiteral(R"(rpc-error-request: {"method":"getWifi","params":{}})")));
    EXPECT_TRUE(logged(QStringLiteral(R"(rpc-error-response: {"message":"simulated failure"})")));

    // Clears the HTTP fault first, so that the refused connection is the only cause left for the
    // next error.
    sim->faults() = {};
    sim->setRefuseConnections(true);
    try {
        runTask(client->getWifi());
        FAIL() << "expected a transport error";
    } catch (const DeviceTransportError& e) {
        // Nothing answered, so the kind is connectionFailed and not badStatus; callers can tell
        // the two apart without reading the text.
        EXPECT_EQ(e.kind(), DeviceTransportError::Kind::connectionFailed);
    }
    EXPECT_THROW(runTask(j3->setCruisePathConfig({})), DeviceTransportError); // a boolean that raises
    EXPECT_FALSE(runTask(j3->wyMoveMotor(WyMoveMotor {1, 10, 5}))); // one that does not
    // The wrapper returned plain false, so this log line is where the reason can be found.
    EXPECT_TRUE(logged(QStringLiteral("wyMoveMotor 异常: ")));
    // The next client has to be able to connect, or it would fail with connectionFailed and never
    // reach its time-out.
    sim->setRefuseConnections(false);

    // A device that never answers: the request's time-out.
    WyApiClient impatient(WyApiClient::Options {300ms, 4800ms});
    impatient.rebase(sim->baseUrl());
    // The device takes the request and stays silent. With a limit of 300 ms the test ends quickly,
    // where the fixture's client would wait 5 seconds.
    sim->faults().noAnswer = true;
    try {
        runTask(impatient.getWifi());
        FAIL() << "expected a time-out";
    } catch (const DeviceTransportError& e) {
        EXPECT_EQ(e.kind(), DeviceTransportError::Kind::timedOut);
    }
}

TEST_F(WyApiClientTest, NoWifiPassPhraseReachesALogLine)
{
    // This text must be the same as the one in the JSON literals below, or the final search would
    // look for something that was never sent.
    const QString phrase = QStringLiteral("S3cret-Phrase!");
    SetWifiParams params = SetWifiParams::fromJson(
        Json::parse(R"({"wifi":true,"config":{"wlan0":{"enabled":true,"ssid":"yard","password":"S3cret-Phrase!"}}})"));
    // Accepted: the device echoes its configuration, pass phrase included.
    const WifiInfo info = runTask(client->setWifi(params));
    // The caller gets the real pass phrase back; masking is for log lines and leaves the data
    // alone.
    EXPECT_EQ(info.config.wlan0->password, phrase);
    runTask(client->getWifi());
    // Refused on the wire, then through a failing reply: the envelope is logged too.
    sim->faults().httpStatus = 500;
    // The phrase stands in the middle of a free error text, where masking by key name alone would
    // not find it.
    sim->faults().errorText = QStringLiteral("bad psk S3cret-Phrase!");
    EXPECT_THROW(runTask(client->setWifi(params)), DeviceTransportError);
    // Resets the faults so that the scripted replies below reach the client with a normal status.
    sim->faults() = {};
    // The ssid is a number, so reading the reply fails while the pass phrase sits right beside the
    // bad field.
    sim->setReply(QStringLiteral("setWifi"),
        Json::parse(R"({"code":"200","data":{"config":{"wlan0":{"password":"S3cret-Phrase!","ssid":5}}}})"));
    EXPECT_THROW(runTask(client->setWifi(params)), JsonReadError);
    // Accepted this time, with the phrase inside msg, which is a third place where it could slip
    // into a line.
    sim->setReply(QStringLiteral("setWifi"),
        Json::parse(
            R"({"code":"200","msg":"joined with S3cret-Phrase!","data":{"wifi":true,"status":{},"config":{}}})"));
    runTask(client->setWifi(params));

    // Without these two checks the loop below would also pass if nothing had been logged at all.
    ASSERT_TRUE(logged(QStringLiteral("setWifi: ")));
    ASSERT_TRUE(logged(QStringLiteral("rpc-error-request: ")));
    // Looks at all the lines kept since SetUp, so the accepted, refused and unreadable replies are
    // covered together.
    for (const LogMessage& m : AppLog::historyLogs()) {
        EXPECT_FALSE(m.message.contains(phrase)) << m.message.toStdString();
    }
}

TEST_F(WyApiClientTest, TargetAndNameChangesRaiseTheDevicesRefusal)
{
    try {
        runTask(client->addTarget(sampleTarget("T01"))); // the device already holds T01
        FAIL() << "expected a refusal";
    } catch (const DeviceRefusalError& e) {
        // The message is the device's own text, unchanged, including the id it objected to.
        EXPECT_EQ(e.message(), QStringLiteral("target already exists: T01"));
    }
    // The device now refuses with a code in the body. onlyMethods limits the fault to the four
    // calls named there.
    sim->faults().refusalCode = QStringLiteral("500");
    sim->faults().errorText = QStringLiteral("name too long");
    sim->faults().onlyMethods = {QStringLiteral("setDeviceName"), QStringLiteral("deleteTarget"),
        QStringLiteral("setTarget"), QStringLiteral("setTargetRole")};
    // Turns the outcome of a call into a text: the refusal's message, or a marker if the call went
    // through. Errors of other types are not caught and end the test.
    const auto refusalOf = [](QCoro::Task<> task) {
        try {
            runTask(std::move(task));
        } catch (const DeviceRefusalError& e) {
            return e.message();
        }
        return QStringLiteral("<accepted>");
    };
    EXPECT_EQ(refusalOf(drop(client->setDeviceName("x"))), QStringLiteral("name too long"));
    EXPECT_EQ(refusalOf(drop(client->deleteTarget({"T01"}))), QStringLiteral("name too long"));
    EXPECT_EQ(refusalOf(drop(client->setTargets({}))), QStringLiteral("name too long"));
    EXPECT_EQ(refusalOf(drop(j3->setTargetRole({}))), QStringLiteral("name too long"));
    // Two targets are still held, so neither the refused deleteTarget nor the refused setTargets
    // with an empty list changed the device.
    EXPECT_EQ(sim->device().targets().size(), 2u); // nothing changed on the device either
    // A refusal code with "success" still counts as done.
    sim->faults().errorText = QStringLiteral("SUCCESS");
    // The refusing code is still set; only the text has changed, and the success word alone turns
    // the verdict.
    EXPECT_EQ(refusalOf(drop(client->setDeviceName("x"))), QStringLiteral("<accepted>"));
}

// Sets up both routes at once and then removes conditions one at a time. The route has to follow
// the client's state at the moment of the call, not the state when the link was set.
TEST_F(WyApiClientTest, TheRouteIsChosenWhenTheCallIsSent)
{
    // Shared ownership lets the test go on reading posts and switching signedIn after the client
    // has been given the link.
    auto platform = std::make_shared<FakePlatformLink>();
    client->setPlatformLink(platform);
    // The slash and the space are there to be escaped when the id becomes part of a path.
    client->setEntityId(QStringLiteral("7a1c/9 x"));

    // A base address wins even while signed in with an entity id.
    runTask(client->postRpc(WyApiClient::envelope("getWifi", Json::object())));
    // The platform must not see the request as well; otherwise the device could carry it out
    // twice.
    EXPECT_TRUE(platform->posts.isEmpty());
    EXPECT_EQ(sim->rpcRequests(QStringLiteral("getWifi")).size(), 1);
    EXPECT_TRUE(logged(QStringLiteral("尝试通过本地网络连接发送rpc")));

    // No base address: the platform's two-way RPC, the id as one path segment.
    client->rebase(QString());
    const DeviceHttpResponse viaPlatform = runTask(client->postRpc(WyApiClient::envelope("getWifi", Json::object())));
    ASSERT_EQ(platform->posts.size(), 1);
    // The slash becomes %2F and the space %20. An unescaped slash would split the id into two path
    // segments.
    EXPECT_EQ(platform->posts[0].first, QStringLiteral("/api/rpc/twoway/7a1c%2F9%20x"));
    // The platform gets the same envelope as the device would, with nothing added.
    EXPECT_EQ(platform->posts[0].second, QByteArray(R"({"method":"getWifi","params":{}})"));
    EXPECT_EQ(viaPlatform.body()["data"]["via"], "platform");
    EXPECT_TRUE(logged(QStringLiteral("尝试通过云端发送rpc")));

    // No route: fails at once, with no wait.
    const auto noRoute = [&] {
        // Measures how long the failure takes. This client would wait 4.8 seconds for a base
        // address, so staying below one second shows that the RPC path does not wait.
        const auto started = QDateTime::currentMSecsSinceEpoch();
        try {
            runTask(client->postRpc(WyApiClient::envelope("getWifi", Json::object())));
        } catch (const DeviceCallError& e) {
            EXPECT_LT(QDateTime::currentMSecsSinceEpoch() - started, 1000);
            return e.message();
        }
        // A marker for a call that did go out; it fails the comparison and does not raise
        // anything.
        return QStringLiteral("<sent>");
    };
    // Each step breaks a single condition. Sign-in is restored before the id is emptied, and later
    // a valid id is set once the link is gone, so each failure has one cause.
    platform->signedIn = false;
    EXPECT_EQ(noRoute(), QStringLiteral("没有可用的连接方式"));
    platform->signedIn = true;
    client->setEntityId(QString());
    EXPECT_EQ(noRoute(), QStringLiteral("没有可用的连接方式"));
    client->setEntityId(std::nullopt);
    EXPECT_EQ(noRoute(), QStringLiteral("没有可用的连接方式"));
    client->setPlatformLink(nullptr);
    client->setEntityId(QStringLiteral("e1"));
    EXPECT_EQ(noRoute(), QStringLiteral("没有可用的连接方式"));
    // Still the one post from before, so none of the failed attempts reached the platform.
    EXPECT_EQ(platform->posts.size(), 1);
}

// Sets the flag once the wait is over. Both pointers are used after a suspension, so the client
// and the flag have to outlive the task.
QCoro::Task<bool> waitAndReport(WyApiClient* client, bool* done)
{
    // Does not return an address: it only says that the wait has ended.
    co_await client->tryWaitBaseUrlUpdateOnce();
    *done = true;
    co_return true;
}

TEST_F(WyApiClientTest, AnyRebaseReleasesEveryWaiter)
{
    bool first = false;
    bool second = false;
    auto a = waitAndReport(client.get(), &first); // the base is set: returns at once
    // QCoro tasks start running as soon as they are called, so with the base set the flag is
    // already true here, without the event loop having run.
    EXPECT_TRUE(first);

    client->rebase(QString());
    // Reset because the first call has already set it; otherwise the release of this waiter could
    // not be seen.
    first = false;
    auto b = waitAndReport(client.get(), &first);
    auto c = waitAndReport(client.get(), &second);
    // Gives the event loop a chance to resume the tasks too early. Without it, the two checks
    // below would hold simply because nothing had run.
    testsupport::spinEventLoop(50ms);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    client->rebase(QString()); // the same (empty) value still releases both
    // Both flags must come from the single rebase above, so one waiter must not use up the signal
    // meant for the other.
    EXPECT_TRUE(testsupport::waitUntil([&] { return first && second; }, 1s));
}

// Unlike the RPC calls, these endpoints do not fail at once without an address; they wait for the
// time set in the options.
TEST_F(WyApiClientTest, PlainEndpointsWaitForABaseAddress)
{
    // A rebase during the wait: the request goes to the new address.
    client->rebase(QString());
    // The timer fires while runTask keeps the event loop going. With the client as its context
    // object it is dropped if the client is destroyed first.
    QTimer::singleShot(300ms, client.get(), [this] { client->rebase(sim->baseUrl()); });
    const auto started = QDateTime::currentMSecsSinceEpoch();
    const JsonValue status = runTask(client->getCloudStatus());
    // The rebase comes after 300 ms; the check asks for 250 because Qt's default timers may fire a
    // little early.
    EXPECT_GE(QDateTime::currentMSecsSinceEpoch() - started, 250);
    EXPECT_EQ(status.json(), Json::parse(R"({"cloud1":true,"cloud2":false})"));

    // No rebase: the wait ends and the call fails for want of an address.
    WyApiClient waiting(WyApiClient::Options {5s, 200ms});
    // No one rebases this client, so the wait of 200 ms runs out. The 5 seconds for a request play
    // no part, as there is no address to send one to.
    EXPECT_THROW(runTask(waiting.getDeviceProfile()), DeviceTransportError);
}

TEST_F(WyApiClientTest, PlainEndpointsReadTheirReplies)
{
    EXPECT_EQ(runTask(client->getDeviceProfile()).body()["data"]["model"], "J3");
    // The caller names only the model; the serial number and manufacturer checked below are added
    // by the client.
    runTask(client->setDeviceProfile(QStringLiteral("M4R")));
    // Reads the last request of any kind, so no other call may come between this check and the one
    // it is about.
    EXPECT_EQ(sim->requests().constLast().json,
        Json::parse(R"({"model":"M4R","serialNumber":"WY-CLIENT","manufacturer":"WY"})"));
    // Confirms that the device took the new model, and not just that the request looked right.
    EXPECT_EQ(sim->device().model(), QStringLiteral("M4R"));

    const JsonValue config = runTask(client->getCloudConfig());
    EXPECT_EQ(config.json()["cloud1"]["enabled"], true);
    // Turns the first cloud off and the second on, the reverse of the simulator's starting state,
    // so the status read next can only match if the change was applied.
    runTask(client->setCloudConfig(Json::parse(R"({"cloud1":{"enabled":false},"cloud2":{"enabled":true}})")));
    EXPECT_EQ(runTask(client->getCloudStatus()).json(), Json::parse(R"({"cloud1":false,"cloud2":true})"));

    // An absent or null `data` reads as {}; any other non-object fails.
    sim->setReply(QStringLiteral("/api/config/cloud"), Json::parse(R"({"code":"200"})"));
    EXPECT_EQ(runTask(client->getCloudConfig()).json(), Json::object());
    // Replies for plain endpoints are scripted by their path, where the RPC replies use the method
    // name.
    sim->setReply(QStringLiteral("/api/cloud/status"), Json::parse(R"({"data":null})"));
    EXPECT_EQ(runTask(client->getCloudStatus()).json(), Json::object());
    sim->setReply(QStringLiteral("/api/config/cloud"), Json::parse(R"({"data":[]})"));
    // A list is not taken for an empty configuration, so a malformed answer cannot look like a
    // device without cloud settings.
    EXPECT_THROW(runTask(client->getCloudConfig()), DeviceCallError);
}

} // namespace
