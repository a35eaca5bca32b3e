// The device-call halves of the stores, against the simulated device: the attribute
// calls of the saved-device repository and the target store over its cache.
#include "core/outside_addresses.h"
#include "device/device_call_error.h"
#include "device/wy_api_client.h"
#include "device_simulator.h"
#include "platform/thingsboard_error.h"
#include "storage/device_call_error_text.h"
#include "storage/target_repository.h"
#include "storage/wy_device_repository.h"
#include "storage_test_fixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// The open device as the target store sees it.
class FakeOpenDevice : public OpenDevice {
public:
    // Plain fields that a test may set at any time, which lets it switch the model or id of the
    // open device between calls.
    QString id;
    QString model;

    QString currentDeviceId() const override { return id; }
    QString currentModel() const override { return model; }
    QCoro::Task<QString> getDeviceModel() override { co_return model; }
};

// A target in the device's own JSON form. It has no link and no cruise path or point, so tests add
// these where they matter. An empty id stays in the object as an empty string, which stands for a
// new target without a number.
Json deviceTarget(const QString& id, int camera = 0)
{
    return Json {{"targetId", id.toStdString()}, {"cameraId", camera}, {"name", "T" + id.toStdString()},
        {"roi", {{"x", 100}, {"y", 503}, {"width", 120}, {"height", 250}, {"factorX", 1}, {"factorY", 1}}},
        {"targetModel", "CB-K1"}, {"actualMeasureDistance", 12.5}, {"role", "MP"}};
}

Json deviceTargets(const QStringList& ids)
{
    Json list = Json::array();
    for (const QString& id : ids) {
        list.push_back(deviceTarget(id));
    }
    return list;
}

// Keeps the order of the list, so comparing ids also compares their order.
QStringList idsOf(const QList<Target>& targets)
{
    QStringList out;
    for (const Target& t : targets) {
        out << t.targetId;
    }
    return out;
}

// Gives the message of the expected failure. Types outside DeviceCallError pass through and fail
// the test, and a call that succeeds is recorded as a failure too, with the empty string returned
// just to finish the function.
template <typename T> QString failureOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const DeviceCallError& e) {
        return e.message();
    }
    ADD_FAILURE() << "the call succeeded";
    return QString();
}

// Puts the target repository between a simulated J3, a fake open device and the real database
// worker. A test steers the device through sim, makes calls through repository and reads the
// outcome through cached().
class DeviceCallsTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // The addresses are replaced by loopback ones before the simulator starts, so the code
        // under test finds nothing else to talk to.
        OutsideAddresses loopback;
        loopback.deviceGatewayHost = QStringLiteral("127.0.0.1");
        loopback.dnsSdGroup = QStringLiteral("127.0.0.1");
        loopback.platformBaseUrl = QStringLiteral("http://127.0.0.1:9");
        OutsideAddresses::setCurrent(loopback);
        devicesim::DeviceSimOptions options;
        options.deviceId = QStringLiteral("WY-J3-0001");
        options.model = QStringLiteral("J3");
        options.dnsSd = false;
        // With intervals of an hour no periodic push falls into a test, so the recorded requests
        // and the cache change through the test's own calls.
        options.pushInterval = 1h;
        options.environmentInterval = 1h;
        sim = std::make_unique<devicesim::DeviceSimulator>(options);
        // A result of 0 means the simulator did not start. Its base address is read only after
        // this point.
        ASSERT_NE(sim->start(), 0);
        api.rebase(sim->baseUrl());
        // The fake must carry the simulator's id and model: the id is the key of the cached list,
        // and the model decides which calls the repository makes.
        device.id = options.deviceId;
        device.model = options.model;
    }

    void TearDown() override
    {
        sim.reset();
        StorageTest::TearDown();
    }

    QList<Target> cached()
    {
        // A device without a cached list and one with an empty list look the same here, both as an
        // empty result.
        return runTask(TargetCacheStore(DatabaseWorker::instance()).getTargetsCache(device.id))
            .value_or(QList<Target>());
    }

    // Fills the cache with the device's list and waits for the write.
    void cacheDeviceList()
    {
        const QList<Target> list = runTask(repository.loadTargets());
        // The list is returned before the cache write is done, hence the polling. A failed
        // assertion leaves this helper but not the calling test.
        ASSERT_TRUE(waitUntil([&] { return idsOf(cached()) == idsOf(list); }));
    }

    // Limits the fault to one method, so the other calls of the same operation still succeed.
    // Other fault fields keep their values until a test assigns an empty set of faults.
    void failOnly(const QString& method, const QString& text)
    {
        sim->faults().onlyMethods = {method};
        sim->faults().httpStatus = 500;
        sim->faults().errorText = text;
    }

    std::unique_ptr<devicesim::DeviceSimulator> sim;
    WyApiClient api;
    FakeOpenDevice device;
    // Declared last because it is built from the members above. That happens before SetUp()
    // rebases the client and fills in the device, so the repository has to see these later changes
    // and cannot work on values taken at construction.
    TargetRepository repository {device, api, DatabaseWorker::instance()};
};

TEST_F(DeviceCallsTest, TheDevicesListReplacesTheCacheOnlyWhenItCanBeStored)
{
    sim->device().setTargets(deviceTargets({QStringLiteral("1"), QStringLiteral("2")}));
    cacheDeviceList();

    // Two targets with one id cannot be cached: the list still reaches the caller, and
    // the previous cache stays.
    sim->device().setTargets(deviceTargets({QStringLiteral("3"), QStringLiteral("3")}));
    EXPECT_EQ(idsOf(runTask(repository.loadTargets())), (QStringList {QStringLiteral("3"), QStringLiteral("3")}));
    // The replacement runs behind the returned list, and here nothing visible marks its end. The
    // pause lets it be queued; the empty job then returns only after the jobs queued before it,
    // since the worker runs them in order.
    testsupport::spinEventLoop(100ms);
    runTask(DatabaseWorker::instance().run([](DatabaseRegistry&) { return 0; })); // after the replacement
    EXPECT_EQ(idsOf(cached()), (QStringList {QStringLiteral("1"), QStringLiteral("2")}));

    // A failed call: the device's message, logged; the cache stays.
    failOnly(QStringLiteral("getTargets"), QStringLiteral("busy"));
    // On failure the exception replaces the list: the caller does not get the cached targets in
    // its place and has to read them separately.
    EXPECT_EQ(failureOf(repository.loadTargets()), QStringLiteral("busy"));
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("loadTargets: 请求失败: busy")));
    EXPECT_EQ(idsOf(cached()), (QStringList {QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(DeviceCallsTest, NewTargetsOnMotorisedModelsTakeTheFirstFreeNumber)
{
    sim->device().setTargets(deviceTargets({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}));
    // The empty id is what makes the repository pick a number on this model.
    Target fresh = Target::fromJson(deviceTarget(QString()));
    EXPECT_EQ(runTask(repository.saveTarget(fresh)), std::nullopt);

    const auto adds = sim->rpcRequests(QStringLiteral("addTarget"));
    ASSERT_EQ(adds.size(), 1);
    // With 1, 2 and 4 taken the new target becomes "5"; the gap at 3 is not filled.
    EXPECT_EQ(adds[0].params["targetId"], "5");
    ASSERT_TRUE(waitUntil([&] { return idsOf(cached()).contains(QStringLiteral("5")); }));
    // The target has neither cruise path nor point, so no placement call follows the add.
    EXPECT_EQ(sim->rpcRequests(QStringLiteral("setTargetCruisePath")).size(), 0);
}

TEST_F(DeviceCallsTest, ANewTargetOfAFixedModelWithoutIdIsSentButNotCached)
{
    sim->setModel(QStringLiteral("M4R"));
    // Both sides change together: the simulator answers as an M4R, and the repository learns the
    // model from the open device.
    device.model = QStringLiteral("M4R");
    runTask(repository.saveTarget(Target::fromJson(deviceTarget(QString()))));
    ASSERT_EQ(sim->rpcRequests(QStringLiteral("addTarget")).size(), 1);
    // The key is left out of the request altogether, not sent as an empty string. No list is
    // fetched either, as no number has to be chosen, and without an id there is nothing to file
    // the target under in the cache.
    EXPECT_FALSE(sim->rpcRequests(QStringLiteral("addTarget"))[0].params.contains("targetId"));
    EXPECT_EQ(sim->rpcRequests(QStringLiteral("getTargets")).size(), 0);
    EXPECT_TRUE(cached().isEmpty());
}

TEST_F(DeviceCallsTest, AFailedCruisePathPlacementStillCachesTheNewTarget)
{
    Target placed = Target::fromJson(deviceTarget(QStringLiteral("7")));
    placed.role = QStringLiteral("RP");
    placed.cruisingPath = 1;
    placed.cruisingPoint = 2;
    // The add itself goes through, so the target exists on the device when its placement fails.
    failOnly(QStringLiteral("setTargetCruisePath"), QStringLiteral("path full"));
    const std::optional<ApiError> result = runTask(repository.saveTarget(placed));
    // A failed placement comes back as a value, whereas a failed add is thrown. The caller can
    // thus tell a target that exists but is not placed from one that was not created.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->message, QStringLiteral("path full"));
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("设置标靶巡航路径失败: path full")));
    // Read without polling: the cache write is complete when saveTarget() returns, in contrast to
    // the one behind loadTargets().
    EXPECT_EQ(idsOf(cached()), QStringList {QStringLiteral("7")});
    const auto placements = sim->rpcRequests(QStringLiteral("setTargetCruisePath"));
    ASSERT_EQ(placements.size(), 1);
    EXPECT_EQ(placements[0].params["basePointTarget"], "7");
    // The new target is its own base point and the sole member of the list sent with it.
    EXPECT_EQ(placements[0].params["targets"], Json::array({"7"}));

    // A point without a path is never placed.
    sim->faults() = {};
    Target pathOnly = Target::fromJson(deviceTarget(QStringLiteral("8")));
    // The path is set and the point is left open. The count below stays at 1, the placement of
    // target 7, so both values are needed for a placement call.
    pathOnly.cruisingPath = 1;
    EXPECT_EQ(runTask(repository.saveTarget(pathOnly)), std::nullopt);
    EXPECT_EQ(sim->rpcRequests(QStringLiteral("setTargetCruisePath")).size(), 1);
}

TEST_F(DeviceCallsTest, UpdatesSendTheRoleOnMotorisedModelsAndRewriteOnlyCachedRows)
{
    sim->device().setTargets(deviceTargets({QStringLiteral("1"), QStringLiteral("2")}));
    cacheDeviceList();

    Target changed = Target::fromJson(deviceTarget(QStringLiteral("1")));
    changed.name = QStringLiteral("renamed");
    changed.role = QStringLiteral("CP");
    changed.linkId = QStringLiteral("2");
    EXPECT_EQ(runTask(repository.updateTarget(changed)), std::nullopt);
    const auto roles = sim->rpcRequests(QStringLiteral("setTargetRole"));
    ASSERT_EQ(roles.size(), 1);
    // The role travels in a call of its own, as a list with one entry that holds just the id, the
    // role and the link; the new name is not part of it.
    EXPECT_EQ(roles[0].params, Json::parse(R"({"targets": [{"targetId": "1", "role": "CP", "linkId": "2"}]})"));
    EXPECT_EQ(cached()[0].name, QStringLiteral("renamed"));

    // A failed placement is returned at once: no role call, no cache write.
    Target moved = changed;
    moved.name = QStringLiteral("moved");
    // With path and point both set the update includes a placement, which is the step made to fail
    // here.
    moved.cruisingPath = 3;
    moved.cruisingPoint = 4;
    failOnly(QStringLiteral("setTargetCruisePath"), QStringLiteral("no such point"));
    const std::optional<ApiError> refused = runTask(repository.updateTarget(moved));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, QStringLiteral("no such point"));
    // Still the single role call of the first update, and the name stays "renamed" and not
    // "moved": the failure stops the later steps.
    EXPECT_EQ(sim->rpcRequests(QStringLiteral("setTargetRole")).size(), 1);
    EXPECT_EQ(cached()[0].name, QStringLiteral("renamed"));

    // A target that is not cached is not added to the cache.
    sim->faults() = {};
    // The device knows target 9 but the cache was filled with 1 and 2. The successful update may
    // rewrite a cached row but must not insert one.
    sim->device().setTargets(deviceTargets({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("9")}));
    runTask(repository.updateTarget(Target::fromJson(deviceTarget(QStringLiteral("9")))));
    EXPECT_EQ(idsOf(cached()), (QStringList {QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(DeviceCallsTest, AnUpdateInFlightOutlivesTheOpenDevice)
{
    // The device page (the open device) closes while the update waits for the device.
    sim->device().setTargets(deviceTargets({QStringLiteral("1")}));
    // Held by its own pointer, apart from the fixture's device, so that it can be destroyed in the
    // middle of the call.
    auto closing = std::make_unique<FakeOpenDevice>();
    closing->id = device.id;
    closing->model = device.model;
    TargetRepository inFlight(*closing, api, DatabaseWorker::instance());
    // The delay guarantees that the update is still waiting for its reply when the open device
    // goes away.
    sim->faults().delay = 300ms;
    Target changed = Target::fromJson(deviceTarget(QStringLiteral("1")));
    changed.role = QStringLiteral("CP");
    // The coroutine runs up to its first wait right here and must take everything it needs from
    // the open device by then. Reading the model after a wait would touch a destroyed object.
    QCoro::Task<std::optional<ApiError>> update = inFlight.updateTarget(changed);
    closing.reset();
    EXPECT_EQ(runTask(std::move(update)), std::nullopt);
    // The role call is made for J3 but depends on the model, so seeing it proves that the model
    // was still known after the device had closed.
    EXPECT_EQ(sim->rpcRequests(QStringLiteral("setTargetRole")).size(), 1) << "the model was read at the start";
}

TEST_F(DeviceCallsTest, RefusalsAndFailuresChangeNothingLocally)
{
    sim->device().setTargets(deviceTargets({QStringLiteral("1"), QStringLiteral("2")}));
    cacheDeviceList();

    // The device refuses a second target "1" (code 409): the device's message.
    Target duplicate = Target::fromJson(deviceTarget(QStringLiteral("1")));
    duplicate.name = QStringLiteral("dup");
    // The add is refused because the id is taken, and the exception leaves saveTarget() before the
    // cache is touched, so the row keeps "T1" and does not become "dup".
    EXPECT_EQ(failureOf(repository.saveTarget(duplicate)), QStringLiteral("target already exists: 1"));
    EXPECT_EQ(cached()[0].name, QStringLiteral("T1"));

    sim->faults().onlyMethods = {QStringLiteral("setTarget")};
    // A refusal is an answer whose body carries an error code, unlike the HTTP status that
    // failOnly() sets. Both reach the caller as a DeviceCallError with the device's text.
    sim->faults().refusalCode = QStringLiteral("500");
    sim->faults().errorText = QStringLiteral("locked");
    EXPECT_EQ(failureOf(repository.updateTarget(duplicate)), QStringLiteral("locked"));
    EXPECT_EQ(cached()[0].name, QStringLiteral("T1"));

    // A failed delete reaches the caller unchanged and leaves the cache alone.
    sim->faults().onlyMethods = {QStringLiteral("deleteTarget")};
    EXPECT_THROW(runTask(repository.deleteTargets({QStringLiteral("1")})), DeviceRefusalError);
    EXPECT_EQ(idsOf(cached()), (QStringList {QStringLiteral("1"), QStringLiteral("2")}));

    sim->faults() = {};
    runTask(repository.deleteTargets({QStringLiteral("1")}));
    // Once the device accepts the delete, the cached row is already gone when the call returns.
    EXPECT_EQ(idsOf(cached()), QStringList {QStringLiteral("2")});
}

TEST_F(DeviceCallsTest, InitialisationAndTestCallsSendTheBodyUnchanged)
{
    // The body is a complete request with method and parameters, so the comparison below uses the
    // whole recorded JSON and not just its params.
    const Json body = Json::parse(R"({"method": "initRefTargets", "params": {"targets": [{"targetId": "1"}]}})");
    const JsonValue reply = runTask(repository.initializeTarget(body));
    EXPECT_EQ(reply.json()["code"], "200");
    ASSERT_EQ(sim->rpcRequests(QStringLiteral("initRefTargets")).size(), 1);
    EXPECT_EQ(sim->rpcRequests(QStringLiteral("initRefTargets"))[0].json, body);

    failOnly(QStringLiteral("initRefTargets"), QStringLiteral("camera busy"));
    EXPECT_EQ(failureOf(repository.initializeTarget(body)), QStringLiteral("camera busy"));
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("initializeTarget error:camera busy")));

    // The log still holds the line of the failed initialisation, which would spoil the check that
    // a failed wyTest does not write it.
    clearLogs();
    failOnly(QStringLiteral("wyTest"), QStringLiteral("camera busy"));
    EXPECT_EQ(failureOf(repository.wyTestTarget(Json::parse(R"({"method": "wyTest", "params": {}})"))),
        QStringLiteral("camera busy"));
    EXPECT_FALSE(logged(LogLevel::debug, QStringLiteral("initializeTarget error:")));

    // A reply that is no object is a failure.
    sim->faults() = {};
    // A raw reply gets past the simulator's usual JSON object. The wording of the resulting
    // failure is left open; it just must not be empty.
    sim->setRawReply(QStringLiteral("wyTest"), "ok");
    EXPECT_FALSE(failureOf(repository.wyTestTarget(Json::parse(R"({"method": "wyTest", "params": {}})"))).isEmpty());
}

TEST_F(DeviceCallsTest, AttributeCallsOfTheSavedDeviceRepository)
{
    WyDeviceRepository devices(DatabaseWorker::instance(), api);
    // The row has to exist before the attributes are fetched, because they are cached in it.
    runTask(devices.saveDevice(device.id, std::nullopt, QStringLiteral("J3"), true, false));

    const WyDeviceAttribute attribute = runTask(devices.getDeviceAttributes(device.id));
    EXPECT_EQ(attribute.wyID, device.id);
    EXPECT_EQ(attribute.model, QStringLiteral("J3"));
    // No polling is needed: the cached set is there as soon as the fetch has returned. Comparing
    // the JSON forms covers all fields that are written out.
    const auto cachedAttribute = runTask(devices.getCachedDeviceAttribute(device.id));
    ASSERT_TRUE(cachedAttribute);
    EXPECT_EQ(cachedAttribute->toJson(), attribute.toJson());

    failOnly(QStringLiteral("getAttribute"), QStringLiteral("not ready"));
    // This call puts a prefix before the device's text, which the target calls above do not.
    EXPECT_EQ(failureOf(devices.getDeviceAttributes(device.id)), QStringLiteral("Request error: not ready"));

    // The attribute write is sent as given; a refusal and a failed call are raised.
    sim->faults() = {};
    runTask(devices.saveDeviceAttributes(Json::parse(R"({"captureNum": 5})")));
    ASSERT_EQ(sim->rpcRequests(QStringLiteral("wySetAttributes")).size(), 1);
    EXPECT_EQ(sim->rpcRequests(QStringLiteral("wySetAttributes"))[0].params, Json::parse(R"({"captureNum": 5})"));
    // The reply arrives normally but its code is 500, so it counts as a refusal and not as a
    // transport failure.
    sim->setReply(QStringLiteral("wySetAttributes"), Json::parse(R"({"code": "500", "msg": "no"})"));
    EXPECT_THROW(runTask(devices.saveDeviceAttributes(Json::parse(R"({"captureNum": 6})"))), DeviceRefusalError);
    // A reply without any code is accepted, so a missing code must not be treated as an error.
    sim->setReply(QStringLiteral("wySetAttributes"), Json::parse(R"({"msg": "queued"})"));
    EXPECT_NO_THROW(runTask(devices.saveDeviceAttributes(Json::parse(R"({"captureNum": 6})"))));
    failOnly(QStringLiteral("wySetAttributes"), QStringLiteral("down"));
    // Here the HTTP status itself is 500, which gives the other exception type. Callers can tell
    // the two cases apart.
    EXPECT_THROW(runTask(devices.saveDeviceAttributes(Json::parse(R"({"captureNum": 7})"))), DeviceTransportError);

    // The factory calibration gives the reply body; a failure carries the device's text.
    sim->faults() = {};
    FactoryCalibration calibration;
    calibration.cameraId = 0;
    calibration.targetModel = QStringLiteral("CB-K1");
    calibration.actualMeasureDistance = 20;
    calibration.roi = ROI {1470, 742, 900, 675, 1, 1};
    calibration.focalLength = 25;
    EXPECT_EQ(runTask(devices.startFactoryCalibration(calibration)).json()["code"], "200");
    // The parameters are the calibration as passed in, region included. Replacing the region by
    // that of the rectangle is the work of the state holder above this repository.
    EXPECT_EQ(sim->rpcRequests(QStringLiteral("wyFactoryCalibration"))[0].params, calibration.toMap());
    failOnly(QStringLiteral("wyFactoryCalibration"), QStringLiteral("no target in view"));
    EXPECT_EQ(failureOf(devices.startFactoryCalibration(calibration)), QStringLiteral("no target in view"));
}

TEST(DeviceCallErrorText, TakesTheDevicesMessageOrTheFailuresOwnText)
{
    // Builds a failure that has both its own text, "HTTP 500", and a reply body, so a result shows
    // which of the two was used.
    const auto withBody = [](const char* contentType, const QByteArray& body) {
        return std::make_exception_ptr(DeviceTransportError(DeviceTransportError::Kind::badStatus,
            QStringLiteral("HTTP 500"), DeviceHttpResponse::fromReply(500, contentType, body)));
    };
    struct Case {
        const char* name;
        // Exceptions of unrelated types fit into one table through this pointer, which is also
        // what the function under test accepts.
        std::exception_ptr failure;
        QString text;
    };
    // The cases follow the order of preference: the msg of a JSON body, else the whole body, else
    // the exception's own text. A JSON body without msg is written out again in compact form, so
    // the blank after the colon in {"error": "x"} disappears. In the last case the value after
    // password= is replaced by three asterisks while the rest of the message stays.
    const Case cases[] = {
        {"msg of the body", withBody("application/json", R"({"code": "500", "msg": "disk full"})"),
            QStringLiteral("disk full")},
        {"whole body without msg", withBody("application/json", R"({"error": "x"})"),
            QStringLiteral(R"({"error":"x"})")},
        {"text body", withBody("text/plain", "gateway down"), QStringLiteral("gateway down")},
        {"no body",
            std::make_exception_ptr(DeviceTransportError(
                DeviceTransportError::Kind::connectionFailed, QStringLiteral("Connection refused"))),
            QStringLiteral("Connection refused")},
        {"platform", std::make_exception_ptr(brenmor_client::ThingsboardError(QStringLiteral("Device is offline"))),
            QStringLiteral("Device is offline")},
        {"other", std::make_exception_ptr(std::runtime_error("plain")), QStringLiteral("plain")},
        {"secret", withBody("application/json", R"({"msg": "bad password=hunter22"})"),
            QStringLiteral("bad password=***")},
    };
    for (const Case& c : cases) {
        // The name is printed with a failed comparison, since the loop gives every case the same
        // source position.
        EXPECT_EQ(deviceCallErrorText(c.failure), c.text) << c.name;
    }
}

} // namespace
