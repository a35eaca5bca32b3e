// The connection manager against the simulated device and the simulated platform, and
// the push routing services behind it.
#include "state/measurement_chart_bloc.h"
#include "state/measurement_web_socket_service.h"
#include "state/target_bloc.h"
#include "state/target_web_socket_service.h"
#include "state/web_socket_bloc.h"
#include "state/wy_device_bloc.h"
#include "state_test_fixture.h"

#include "platform/secret_store.h"
#include "platform/tb_client_service.h"
#include "platform/token_storage.h"
#include "platform_sim.h"
#include "storage/envstatus_repository.h"
#include "support/fake_connectivity_watcher.h"
#include "support/free_port.h"

#include <QDateTime>
#include <QFile>

using namespace std::chrono_literals;
using brenmor_client::TbClientService;
using brenmor_client::TbClientServiceOptions;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

namespace {

// The platform's id for the simulated device. The platform fixture knows the device under this id,
// and the tests use it to forward requests and to recognise the subscription.
const QString kEntityId = QStringLiteral("d1000000-0000-4000-8000-000000000001");

using Recorder = StateRecorder<WebSocketBloc, WebSocketState>;

// Reduces recorded states to their phases, in order, so that a test can compare a whole connection
// sequence in one expectation.
std::vector<WebSocketPhase> phasesOf(const QList<WebSocketState>& states)
{
    std::vector<WebSocketPhase> out;
    for (const WebSocketState& s : states) {
        out.push_back(s.phase);
    }
    return out;
}

// Puts a WebSocketBloc between a simulated device, a simulated platform that can forward requests
// to that device, and a connectivity watcher set by hand. A test arranges these, calls
// makeManager() and then drives the manager through check(), reading the result from the recorded
// phases, the base address and the attributes.
class WebSocketBlocTest : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        QFile fixture(QStringLiteral(WY_PLATFORM_SIM_FIXTURE));
        // A fatal failure here ends SetUp() and skips the test body, but TearDown() still runs. It
        // copes with that because resetting an empty unique_ptr does nothing.
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        platform.loadFixture(parseJson(fixture.readAll()));
        ASSERT_TRUE(platform.listen());
        // The current set is copied and only the platform address replaced, so the other outside
        // addresses keep their values.
        OutsideAddresses addresses = OutsideAddresses::current();
        addresses.platformBaseUrl = platform.baseUrl();
        OutsideAddresses::setCurrent(addresses);
        auto tokens
            = std::make_shared<brenmor_client::TokenStorage>(std::make_shared<brenmor_client::MemorySecretStore>());
        service = std::make_unique<TbClientService>(tokens, TbClientServiceOptions {platform.baseUrl(), {}});
        // Lets requests made through the platform reach the simulated device. Tests withdraw the
        // forwarding to make platform checks fail while the device itself stays reachable.
        platform.setRpcForward(kEntityId, device->baseUrl());
        // Stores the device's real address, which the manager falls back on when the address it
        // was created with does not answer.
        saveDevice();
        attributes = std::make_unique<WyDeviceBloc>(
            deviceId(), QStringLiteral("127.0.0.1"), WyDeviceRepository(DatabaseWorker::instance(), api));
        options.heartbeatInterval = 1h; // the tests run the checks themselves
        options.localConnectTimeout = 2s;
        options.deviceChannel.openTimeout = 2s;
        options.deviceChannel.probeConnectTimeout = 2s;
    }

    void TearDown() override
    {
        // The manager was built on the attribute holder and the platform service, so it has to go
        // before either of them.
        manager.reset();
        attributes.reset();
        service.reset();
        StateTest::TearDown();
    }

    void signIn()
    {
        const auto pair = platform.signIn();
        runTask(service->loginFromToken(pair.token, pair.refreshToken));
        ASSERT_TRUE(service->authenticated());
    }

    // Creates the manager as a page would, with an address of its own. Without an argument that is
    // the device's real port; a test passes another one to start with an address that leads
    // nowhere. The options are handed over here, so a test changes them before this call.
    void makeManager(std::optional<quint16> port = std::nullopt)
    {
        manager = std::make_unique<WebSocketBloc>(*attributes, QStringLiteral("127.0.0.1"),
            port.value_or(device->port()), WebSocketBloc::Links {api, service.get(), &watcher}, options);
        // Recording begins after construction. The first check finishes only once the event loop
        // runs, so its phases are still caught.
        recorder = std::make_unique<Recorder>(*manager);
    }

    // Starts a check or joins the one already running, and returns when it is complete. After
    // makeManager() the first call therefore waits for the manager's own first check.
    void check() { runTask(manager->performHeartbeatCheck()); }

    std::optional<Device> saved()
    {
        return runTask(WyDeviceRepository(DatabaseWorker::instance()).getSavedDeviceById(deviceId()));
    }

    // Asks the simulated platform, not the manager, so it shows that the subscription has really
    // arrived there.
    bool subscribedOnThePlatform() const
    {
        for (const auto& s : platform.wsSubscriptions()) {
            if (s.entityId == kEntityId) {
                return true;
            }
        }
        return false;
    }

    platformsim::PlatformSim platform;
    std::unique_ptr<TbClientService> service;
    WyApiClient api;
    FakeConnectivityWatcher watcher {{ConnectivityKind::wifi}};
    std::unique_ptr<WyDeviceBloc> attributes;
    WebSocketBloc::Options options;
    std::unique_ptr<WebSocketBloc> manager;
    std::unique_ptr<Recorder> recorder;
};

TEST_F(WebSocketBlocTest, TheFirstCheckAwaitedByTheCallerOpensTheLocalLink)
{
    // Gives the client some address first, so that the clearing done when the manager is created
    // can be seen.
    api.rebase(QStringLiteral("http://127.0.0.1:1"));
    device->faults().delay = 150ms; // the first check is still running when the page asks
    makeManager();
    EXPECT_EQ(api.baseUrl(), QString()); // cleared at creation
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::disconnected);

    check(); // completes with the running check
    EXPECT_EQ(api.baseUrl(), device->baseUrl());
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::device);
    EXPECT_EQ(phasesOf(recorder->states), (std::vector {WebSocketPhase::connecting, WebSocketPhase::connected}));
    // A single request: the caller's check waited for the running one and did not start a second.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("getAttribute")).size(), 1);
    ASSERT_TRUE(attributes->state().deviceAttribute);
    EXPECT_EQ(attributes->state().deviceAttribute->wyID, deviceId());
    EXPECT_EQ(attributes->state().deviceAttribute->model, QStringLiteral("M4R"));

    // Push messages go onto the manager's stream; run states reach the attribute holder.
    QList<WebSocketMessagePtr> messages;
    QObject::connect(&manager->messages(), &WebSocketMessageStream::message, manager.get(),
        [&](const WebSocketMessagePtr& m) { messages << m; });
    device->setStatus(QStringLiteral("2"));
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_TRUE(messageAs<DeviceStatusMessage>(messages.last()));
    EXPECT_EQ(attributes->state().deviceAttribute->wyDeviceStatus, WyDeviceStatus::idle);

    // Once the attribute holder has closed, messages are still on the stream but not routed.
    attributes->close();
    device->setStatus(QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 2; }));
    // Still idle from status "2"; the later "1" reached the stream, as the message count shows,
    // but not the closed holder.
    EXPECT_EQ(attributes->state().deviceAttribute->wyDeviceStatus, WyDeviceStatus::idle);

    // A check on the device link keeps the channel.
    check();
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::device);
    // Still only connecting and connected from the first check, so the open channel was neither
    // dropped nor made again.
    EXPECT_EQ(recorder->states.size(), 2);
}

TEST_F(WebSocketBlocTest, AnIdMismatchSwitchesToThePlatformInTheSameCheck)
{
    // The platform link needs a signed-in user; without one the mismatch below would leave the
    // manager disconnected.
    signIn();
    makeManager();
    check();
    ASSERT_EQ(manager->getStatus(), WebsocketConnectStatus::device);

    device->faults().reportedDeviceId = QStringLiteral("WY-SOMEONE-ELSE");
    recorder->states.clear();
    check();
    // The local address is cleared so that no further request goes to the wrong device, and it
    // stays empty while the platform link is in use.
    EXPECT_EQ(api.baseUrl(), QString());
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::platform);
    // One check does it all: the local channel is dropped, then the platform channel is opened
    // without waiting for the next heartbeat.
    EXPECT_EQ(phasesOf(recorder->states),
        (std::vector {WebSocketPhase::disconnected, WebSocketPhase::connecting, WebSocketPhase::connected}));
    EXPECT_TRUE(logged(LogLevel::debug,
        QStringLiteral("WebSocketBloc: 设备id对不上，为避免损坏数据，断开本地网络连接设备，期望的设备id: "
                       "WY-M4R-0001 ， 实际连接的设备id: WY-SOMEONE-ELSE")));
    // The entity id was looked up by name, stored and set on the client.
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("成功查询设备 WY-M4R-0001 的云平台id: ") + kEntityId));
    EXPECT_EQ(saved()->entityUuid, kEntityId);
    EXPECT_EQ(saved()->name, QStringLiteral("Bridge"));
    EXPECT_EQ(api.entityId(), kEntityId);

    // The platform channel delivers the device's run state.
    ASSERT_TRUE(waitUntil([&] { return subscribedOnThePlatform(); }));
    // Sent only after the subscription has been seen, since telemetry pushed earlier would have no
    // receiver. The platform gives the run state as the word "testing", where the device's own
    // push used numbers.
    platform.pushTelemetry(QStringLiteral("DEVICE"), kEntityId, Json::parse(R"({"cruiseMeasureState": "testing"})"));
    EXPECT_TRUE(
        waitUntil([&] { return attributes->state().deviceAttribute->wyDeviceStatus == WyDeviceStatus::testing; }));
}

TEST_F(WebSocketBlocTest, WithoutSignInNothingButTheDeviceIsTried)
{
    device->faults().reportedDeviceId = QStringLiteral("WY-SOMEONE-ELSE");
    makeManager();
    check();
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::disconnected);
    // The id is verified before a channel is opened, so not even a connecting phase is emitted.
    EXPECT_TRUE(recorder->states.isEmpty());
    EXPECT_TRUE(logged(LogLevel::trace, QStringLiteral("无可用连接方式")));
    // The attributes the other device reported are thrown away, so they cannot be taken for those
    // of the expected device.
    EXPECT_FALSE(attributes->state().deviceAttribute);

    // A reply without an id counts as another device.
    device->faults().reportedDeviceId.clear();
    // The reply succeeds but its client part is empty. It is rejected like a wrong id, with a log
    // text of its own.
    device->setReply(QStringLiteral("getAttribute"), Json::parse(R"({"code": "200", "data": {"client": {}}})"));
    check();
    EXPECT_TRUE(
        logged(LogLevel::debug, QStringLiteral("WebSocketBloc: 验证设备id失败，为避免损坏数据，断开本地网络连接设备")));
    EXPECT_EQ(api.baseUrl(), QString());
}

TEST_F(WebSocketBlocTest, ReturnsToTheDeviceAfterTwoFailedPlatformChecksInARow)
{
    // The saved address and the page's lead nowhere: the device is reached through the platform.
    const quint16 nowhere = testsupport::freeLoopbackPort();
    WyDeviceRepository::SaveOptions at;
    at.port = nowhere;
    // Overwrites the address stored by SetUp() with the dead port. The entity id is saved along
    // with it.
    runTask(
        WyDeviceRepository(DatabaseWorker::instance()).saveDevice(deviceId(), kEntityId, QString(), false, false, at));
    signIn();
    makeManager(nowhere);
    check();
    ASSERT_EQ(manager->getStatus(), WebsocketConnectStatus::platform);

    // One failure keeps the channel; a success in between resets the count.
    platform.setRpcForward(kEntityId, std::nullopt);
    // The count of failures in a row runs 1 here, 0 after the next successful check and 1 again
    // after the third, so the platform channel survives all three.
    check();
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::platform);
    platform.setRpcForward(kEntityId, device->baseUrl());
    check();
    platform.setRpcForward(kEntityId, std::nullopt);
    check();
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::platform);

    // The device list has meanwhile saved the device's real address: the second failure
    // in a row drops the platform channel, and the device answers there.
    saveDevice();
    recorder->states.clear();
    // The count reaches 2. The same check then drops the platform channel, reads the saved address
    // again and connects to the device there.
    check();
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::device);
    EXPECT_EQ(manager->directAddress(), device->baseUrl());
    EXPECT_EQ(api.baseUrl(), device->baseUrl());
    EXPECT_EQ(phasesOf(recorder->states),
        (std::vector {WebSocketPhase::disconnected, WebSocketPhase::connecting, WebSocketPhase::connected}));
    EXPECT_FALSE(subscribedOnThePlatform());
}

TEST_F(WebSocketBlocTest, AFailedLocalCheckReloadsTheSavedAddressAndRetriesAtOnce)
{
    // The page's port is dead while the saved address is right, so the first attempt must fail
    // before the saved one is used.
    makeManager(testsupport::freeLoopbackPort());
    check();
    EXPECT_EQ(manager->directAddress(), device->baseUrl());
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::device);
    EXPECT_EQ(api.baseUrl(), device->baseUrl());
    // Connected or not, the failed first attempt leaves its trace in the log, which shows that the
    // retry happened within the one check.
    EXPECT_TRUE(logged(LogLevel::trace, QStringLiteral("WebSocketBloc: 心跳检查错误 : ")));
}

TEST_F(WebSocketBlocTest, ThePictureSizeFollowsTheReportedModel)
{
    // Answers getAttribute with the device's normal reply, changing only the model. Without a
    // value the key is removed altogether, not set to null or to an empty text.
    const auto replyWithModel = [&](std::optional<QString> model) {
        Json reply = device->device().attributeReply(deviceId());
        if (model) {
            reply["data"]["client"]["model"] = model->toStdString();
        } else {
            reply["data"]["client"].erase("model");
        }
        device->setReply(QStringLiteral("getAttribute"), reply);
    };
    // A size that no model has, so an untouched converter can be told from one that was set. It is
    // put back before each case for the same reason.
    ScaleConverter::setDeviceResolution(QSizeF(1, 1));
    replyWithModel(std::nullopt); // no model anywhere yet: unchanged
    makeManager();
    check();
    ASSERT_TRUE(attributes->state().deviceAttribute);
    EXPECT_EQ(ScaleConverter::deviceResolution(), QSizeF(1, 1));

    // Models ending in 8Q have the smaller picture and the others the larger one. The lower-case
    // entry shows that case does not matter.
    const struct {
        const char* model;
        QSizeF size;
    } cases[] = {{"m4r8q", QSizeF(2560, 1440)}, {"M3", QSizeF(3840, 2160)}, {"J4R8Q", QSizeF(2560, 1440)},
        {"M4F8Q", QSizeF(2560, 1440)}, {"M4R", QSizeF(3840, 2160)}};
    for (const auto& c : cases) {
        ScaleConverter::setDeviceResolution(QSizeF(1, 1));
        replyWithModel(QString::fromLatin1(c.model));
        check();
        EXPECT_EQ(ScaleConverter::deviceResolution(), c.size) << c.model;
    }

    // Without a model in the reply, the current attribute set's model counts.
    replyWithModel(std::nullopt);
    ScaleConverter::setDeviceResolution(QSizeF(1, 1));
    check();
    // The last reply with a model said "M4R", and the attributes still hold it, hence the larger
    // size.
    EXPECT_EQ(ScaleConverter::deviceResolution(), QSizeF(3840, 2160));
}

TEST_F(WebSocketBlocTest, ACheckRunningAtCloseChangesNothingAfterIt)
{
    device->faults().delay = 300ms;
    makeManager();
    // A second recorder, on the attribute holder, because the late reply could also show up there
    // and not only in the manager's phases.
    StateRecorder<WyDeviceBloc, WyDeviceState> attributeStates(*attributes);
    // The check is running: the device has its request and answers it late.
    ASSERT_TRUE(waitUntil([&] { return device->rpcRequests(QStringLiteral("getAttribute")).size() == 1; }));
    manager->close();
    api.rebase(QStringLiteral("http://127.0.0.1:1")); // set by someone else after the close

    check(); // returns at once after the close
    // Twice the device's delay, so the late reply has had time to come in before the test checks
    // that nothing changed.
    spinEventLoop(600ms); // the device has answered the running check by now
    EXPECT_EQ(api.baseUrl(), QStringLiteral("http://127.0.0.1:1"));
    EXPECT_TRUE(attributeStates.states.isEmpty());
    EXPECT_TRUE(recorder->states.isEmpty());
    // The late reply carried the right id, which would normally lead to a channel being opened.
    EXPECT_EQ(device->pushConnectionCount(), 0);
    EXPECT_TRUE(manager->messages().isClosed());
}

TEST_F(WebSocketBlocTest, ClosingDropsTheChannelWithoutAPhaseAndClearsTheBaseAddress)
{
    makeManager();
    check();
    ASSERT_EQ(device->pushConnectionCount(), 1);
    recorder->states.clear();
    manager->close();
    EXPECT_EQ(api.baseUrl(), QString());
    // The close itself emits nothing, unlike a dropped link, which emits the disconnected phase.
    EXPECT_TRUE(recorder->states.isEmpty());
    // The device notices the end of the connection only while the event loop runs, so this has to
    // be waited for.
    EXPECT_TRUE(waitUntil([&] { return device->pushConnectionCount() == 0; }));
}

TEST_F(WebSocketBlocTest, AWifiChangeClearsTheBaseAddressAndDropsTheChannel)
{
    makeManager();
    check();
    ASSERT_EQ(manager->getStatus(), WebsocketConnectStatus::device);
    EXPECT_EQ(watcher.checks, 1); // the first report only stored

    // Only whether Wi-Fi is among the kinds counts, not the list as a whole, so an added VPN
    // leaves the link alone.
    watcher.set({ConnectivityKind::wifi, ConnectivityKind::vpn}); // still Wi-Fi: nothing changes
    EXPECT_EQ(api.baseUrl(), device->baseUrl());

    recorder->states.clear();
    watcher.set({ConnectivityKind::ethernet});
    // Checked without running the event loop: the manager reacts within the watcher's call and
    // does not wait for the next check.
    EXPECT_EQ(api.baseUrl(), QString());
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::disconnected);
    EXPECT_EQ(phasesOf(recorder->states), std::vector {WebSocketPhase::disconnected});

    check();
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::device);
    // Gaining Wi-Fi counts as a change just as losing it does, because the device may be reached
    // differently on the new network.
    watcher.set({ConnectivityKind::wifi});
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::disconnected);
}

TEST_F(WebSocketBlocTest, ABrokenDeviceStreamLeavesNoChannelUntilTheNextCheck)
{
    makeManager();
    check();
    recorder->states.clear();
    device->dropPushConnections(); // abruptly: an error of the stream
    ASSERT_TRUE(waitUntil([&] { return manager->getStatus() == WebsocketConnectStatus::disconnected; }));
    // A broken stream gives a single error phase, with no disconnected phase after it.
    ASSERT_EQ(recorder->states.size(), 1);
    EXPECT_EQ(recorder->states[0].phase, WebSocketPhase::error);
    EXPECT_TRUE(recorder->states[0].error && !recorder->states[0].error->isEmpty());
    EXPECT_EQ(api.baseUrl(), device->baseUrl()); // the check, not the stream, decides the address
    check();
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::device);
    EXPECT_EQ(manager->state().phase, WebSocketPhase::connected);
}

TEST_F(WebSocketBlocTest, APlatformChannelIsMadeAgainWhenTheUserSignsOut)
{
    // With a foreign id reported, the direct link is ruled out and the manager has to use the
    // platform.
    device->faults().reportedDeviceId = QStringLiteral("WY-SOMEONE-ELSE");
    signIn();
    makeManager();
    check();
    ASSERT_EQ(manager->getStatus(), WebsocketConnectStatus::platform);

    runTask(service->logout());
    // The sign-out is not announced to the manager by the test; the platform channel ends by
    // itself with an error, and the manager is left without a channel.
    ASSERT_TRUE(waitUntil([&] { return manager->state().phase == WebSocketPhase::error; }));
    EXPECT_EQ(manager->state().error, QStringLiteral("PlatformWebsocket: not authenticated"));
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::disconnected);

    // Signed in again, the next check subscribes anew.
    signIn();
    check();
    EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::platform);
    EXPECT_TRUE(waitUntil([&] { return subscribedOnThePlatform(); }));
}

TEST_F(WebSocketBlocTest, TheHeartbeatChecksOnItsOwn)
{
    // Replaces the one hour from SetUp() and must be set before makeManager(), which passes the
    // options on.
    options.heartbeatInterval = 50ms;
    // The manager's own first check must fail; otherwise it would connect at once and the test
    // would say nothing about the repeated checks.
    device->setRefuseConnections(true);
    makeManager();
    spinEventLoop(100ms);
    device->setRefuseConnections(false);
    // No test code calls check() here, so the connection can only come from a heartbeat of the
    // manager.
    EXPECT_TRUE(waitUntil([&] { return manager->getStatus() == WebsocketConnectStatus::device; }));
}

TEST_F(WebSocketBlocTest, PushRoutingFeedsTheTargetAndChartHolders)
{
    makeManager();
    check();
    TargetBloc targets(TargetRepository(*attributes, api, DatabaseWorker::instance()));
    MeasurementChartBloc chart {DatabaseWorker::instance()};
    // The routing services are declared after the holders they feed and are therefore destroyed
    // before them.
    TargetWebSocketService targetRouting(targets, *manager);
    MeasurementWebSocketService measurementRouting(chart, *manager, EnvstatusRepository(DatabaseWorker::instance()));
    runTask(targets.requestTargets());

    // Initialisation results arrive as events of the device.
    runTask(targets.targetsBatchInitializeRequest({QStringLiteral("T01"), QStringLiteral("T02")}));
    // The request only starts the initialisation. The device reports the results as events on the
    // push channel, and the routing service passes them to the target holder.
    ASSERT_TRUE(waitUntil([&] { return targets.state().initializedTargets.size() == 2; }));
    EXPECT_TRUE(
        logged(LogLevel::debug, QStringLiteral("TargetEventWebSocketService: _handleTargetCalcRefPointResult: ")));
    // An empty result still reaches the holder, which asks for the targets again.
    const auto listRequests = device->rpcRequests(QStringLiteral("getTargets")).size();
    // The list of successful targets is empty, so no state could show that the event arrived; the
    // additional getTargets request does.
    device->pushFrame(Json::parse(
        R"({"Event": {"eventType": "TargetCalcRefPointResult", "ts": 1, "data": {"successfulTargets": []}}})"));
    ASSERT_TRUE(waitUntil([&] { return device->rpcRequests(QStringLiteral("getTargets")).size() > listRequests; }));

    // Live data reaches the chart; environment records also the environment store.
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    device->pushFrame(Json {{"Telemetry",
        {{"Displacements", Json::array({{{"targetId", "T01"}, {"ts", now}, {"sigmaX", 0.1}, {"sigmaY", 0.2}}})}}}});
    ASSERT_TRUE(waitUntil([&] { return chart.state().chartData->series(QStringLiteral("T01")); }));
    device->pushFrame(device->device().environmentFrame(now));
    ASSERT_TRUE(waitUntil([&] { return chart.state().envChartData.size() == 1; }));
    EXPECT_TRUE(waitUntil([&] {
        // The window of one millisecond on either side of the pushed time finds just this record.
        // It is polled because the record is stored independently of the chart update awaited
        // above.
        return runTask(EnvstatusRepository(DatabaseWorker::instance())
                           .query(deviceId(), now - 1, now + 1, FilterMethod::none, 60000, 10))
                   .size()
            == 1;
    }));

    // After dispose nothing more reaches the holders.
    targetRouting.dispose();
    measurementRouting.dispose();
    // T09 here and T03 below have not appeared in earlier frames, so finding either in a holder
    // would mean that a disposed service still routes.
    device->pushFrame(Json {{"Telemetry",
        {{"Displacements", Json::array({{{"targetId", "T09"}, {"ts", now}, {"sigmaX", 0.1}, {"sigmaY", 0.2}}})}}}});
    device->pushFrame(Json::parse(
        R"({"Event": {"eventType": "TargetCalcRefPointResult", "ts": 2, "data": {"successfulTargets": [{"target_id": "T03"}]}}})"));
    // There is nothing to wait for when nothing should happen, so the event loop simply runs long
    // enough for both frames to arrive.
    spinEventLoop(300ms);
    EXPECT_EQ(chart.state().chartData->series(QStringLiteral("T09")), nullptr);
    EXPECT_FALSE(targets.state().initializedTargets.contains(QStringLiteral("T03")));
}

} // namespace

TEST_F(WebSocketBlocTest, ADeviceAnsweringServerErrorsFailsTheCheckLikeOneThatDoesNotAnswer)
{
    // Has to agree with the "within 500 ms" in the table below, which is matched against the log
    // text.
    options.localRequestTimeout = 500ms;
    const struct {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing. Each
        // one sets a single fault on the device.
        void (*fault)(devicesim::DeviceSimFaults&);
        const char* reason;
    } cases[] = {
        {"HTTP 500", [](devicesim::DeviceSimFaults& f) { f.httpStatus = 500; }, "simulated failure"},
        {"no answer", [](devicesim::DeviceSimFaults& f) { f.noAnswer = true; },
            "No complete reply from the device within 500 ms"},
    };
    // The part of the log text common to both cases: the address that was asked, followed by the
    // reason taken from the table.
    const QString failedCheck
        = QStringLiteral("WebSocketBloc: 心跳检查错误 : ") + device->baseUrl() + QStringLiteral("/api/rpc , ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // On the device link: the check fails, the channel stays until its stream ends.
        makeManager();
        check();
        ASSERT_EQ(manager->getStatus(), WebsocketConnectStatus::device);
        // Set only after the link is up, so the device has answered the first check normally and
        // it is the next one that fails.
        c.fault(device->faults());
        // Without this, an entry left by an earlier check could satisfy the expectation below.
        clearLogs();
        check();
        EXPECT_TRUE(logged(LogLevel::trace, failedCheck + QString::fromUtf8(c.reason)));
        EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::device);
        // The old manager goes before the new one is made. Plain reassignment would create the new
        // one first, and for a moment both would work on the same client and attribute holder.
        manager.reset();

        // Without a link: no channel is opened and the base address stays empty.
        clearLogs();
        // The fault is still set, so this manager meets the failing device in its very first
        // check.
        makeManager();
        check();
        EXPECT_TRUE(logged(LogLevel::trace, failedCheck + QString::fromUtf8(c.reason)));
        EXPECT_EQ(manager->getStatus(), WebsocketConnectStatus::disconnected);
        EXPECT_EQ(api.baseUrl(), QString());
        EXPECT_TRUE(recorder->states.isEmpty());
        manager.reset();
        // The next case needs a healthy device again for its first connection.
        device->faults() = {};
    }
}
