// The device link's platform side over the login service, against the simulated
// platform: the push channel over the real telemetry socket, and the RPC route that
// follows the signed-in state.
#include "device/device_call_error.h"
#include "device/platform_websocket.h"
#include "device/tb_platform_links.h"
#include "device/wy_api_client.h"
#include "device_simulator.h"
#include "platform/sim_client_fixture.h"
#include "platform/tb_client_service.h"

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;
using brenmor_client::TbClientService;
using brenmor_client::TbClientServiceOptions;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// The channel, the pushed values and the RPC forward in these tests use this one id. The foreign
// device pushed later differs from it only in the last digit, so a message slipping through there
// would mean the channel does not compare the whole id.
const QString kEntityId = QStringLiteral("d1000000-0000-4000-8000-000000000001");

// SetUp signs the real client service in to the simulator and starts collecting what the stream
// emits; each test builds the channel itself from that service and stream. The service must stay
// alive as long as the channel, whose link is made from a reference to it.
class PlatformChannelTest : public SimClientTest {
protected:
    void SetUp() override
    {
        SimClientTest::SetUp();
        service = std::make_unique<TbClientService>(storage, TbClientServiceOptions {sim.baseUrl(), {}});
        const auto pair = sim.signIn();
        // The simulator issues the token pair and the service takes it over directly, so no user
        // name or password is involved.
        runTask(service->loginFromToken(pair.token, pair.refreshToken));
        ASSERT_TRUE(service->authenticated());
        // The fixture keeps its own share of the stream, so a test can still ask whether it is
        // closed after the channel has let go.
        stream = std::make_shared<WebSocketMessageStream>();
        QObject::connect(stream.get(), &WebSocketMessageStream::message, stream.get(),
            [this](const WebSocketMessagePtr& m) { messages << m; });
        QObject::connect(
            stream.get(), &WebSocketMessageStream::error, stream.get(), [this](const QString& e) { errors << e; });
    }

    void TearDown() override
    {
        // The channel goes first, while the service behind its link still exists and the lists
        // filled by the stream's handlers are still there.
        channel.reset();
        // The sign-out test has already logged out by now, so logout also has to bear a second
        // call.
        runTask(service->logout());
    }

    // Searches from the newest message back and returns the first that is a T, or null if none has
    // come yet. The null lets waitUntil use it as a condition.
    template <typename T> std::shared_ptr<const T> last() const
    {
        for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
            if (auto m = messageAs<T>(*it)) {
                return m;
            }
        }
        return nullptr;
    }

    // Reads the simulator's side of the socket, not the channel's own state. The tests only use
    // whether there is a value: present once the subscription has arrived, absent once the
    // unsubscription has.
    std::optional<int> subscriptionOf(const QString& entityId) const
    {
        for (const auto& s : sim.wsSubscriptions()) {
            if (s.entityId == entityId && s.type == QLatin1String("TIMESERIES")) {
                return s.cmdId;
            }
        }
        return std::nullopt;
    }

    std::unique_ptr<TbClientService> service;
    std::shared_ptr<WebSocketMessageStream> stream;
    std::unique_ptr<PlatformWebsocket> channel;
    QList<WebSocketMessagePtr> messages;
    QStringList errors;
};

TEST_F(PlatformChannelTest, LatestValuesBecomeTheDeviceChannelsMessages)
{
    channel = std::make_unique<PlatformWebsocket>(kEntityId, stream, makePlatformTelemetryLink(*service));
    runTask(channel->connect());
    // A finished connect does not show that the simulator has registered the subscription, and a
    // value pushed before that could be missed.
    ASSERT_TRUE(waitUntil([&] { return subscriptionOf(kEntityId).has_value(); }));
    for (const auto& s : sim.wsSubscriptions()) {
        if (s.entityId == kEntityId) {
            EXPECT_EQ(s.keys, PlatformWebsocket::keys());
        }
    }
    // Messages from before the pushes are left out of the count checked further down.
    const qsizetype before = messages.size();

    // The three keys of one push become one displacement: wyChildId turns into targetId,
    // wyParentId into cameraId, still the string "1", and the push's time into ts.
    sim.pushTelemetry(QStringLiteral("DEVICE"), kEntityId,
        Json::parse(R"({"displacement": {"sigmaX": 0.5, "sigmaY": -0.25}, "wyChildId": "T01", "wyParentId": "1"})"),
        1735700000000);
    ASSERT_TRUE(waitUntil([&] { return last<DisplacementMessage>() != nullptr; }));
    EXPECT_EQ(last<DisplacementMessage>()->telemetry.json(),
        Json::parse(
            R"({"Displacements": [{"sigmaX": 0.5, "sigmaY": -0.25, "targetId": "T01", "ts": 1735700000000, "cameraId": "1"}]})"));

    // This push carries no time of its own, and none is checked: the word idle has to come out as
    // wire status "2".
    sim.pushTelemetry(QStringLiteral("DEVICE"), kEntityId, Json::parse(R"({"cruiseMeasureState": "idle"})"));
    ASSERT_TRUE(waitUntil([&] { return last<DeviceStatusMessage>() != nullptr; }));
    EXPECT_EQ(last<DeviceStatusMessage>()->status, QStringLiteral("2"));

    sim.pushTelemetry(QStringLiteral("DEVICE"), kEntityId,
        Json::parse(R"({"image": {"base64": "AAE=", "cameraId": 1, "width": 640, "height": 480}})"));
    ASSERT_TRUE(waitUntil([&] { return last<ImageDataMessage>() != nullptr; }));
    EXPECT_EQ(last<ImageDataMessage>()->cameraId, 1);

    // The eventType inside the value selects the message class, and the target_id of each
    // successful target ends up in a plain list of names.
    sim.pushTelemetry(QStringLiteral("DEVICE"), kEntityId,
        Json::parse(
            R"({"Event": {"eventType": "TargetCalcRefPointResult", "ts": 9, "data": {"successfulTargets": [{"target_id": "T01"}]}}})"));
    ASSERT_TRUE(waitUntil([&] { return last<TargetCalcRefPointResultMessage>() != nullptr; }));
    EXPECT_EQ(last<TargetCalcRefPointResultMessage>()->successfulTargets, QStringList {QStringLiteral("T01")});
    // Four pushes must give at least four messages; the lower bound leaves room for extra ones.
    EXPECT_GE(messages.size() - before, 4);

    // Values of another device are not this channel's.
    const qsizetype count = messages.size();
    sim.pushTelemetry(QStringLiteral("DEVICE"), QStringLiteral("d1000000-0000-4000-8000-000000000002"),
        Json::parse(R"({"cruiseMeasureState": "measuring"})"));
    // There is no event to wait for when nothing should come, so the loop runs for a fixed time in
    // which a stray message could still arrive.
    testsupport::spinEventLoop(200ms);
    EXPECT_EQ(messages.size(), count);

    EXPECT_TRUE(errors.isEmpty());

    // A disconnect unsubscribes; the stream stays open.
    channel->disconnect();
    // The unsubscription travels over the socket, so the simulator sees it some time after
    // disconnect returns.
    EXPECT_TRUE(waitUntil([&] { return !subscriptionOf(kEntityId).has_value(); }));
    EXPECT_FALSE(stream->isClosed());
}

// One login state governs two routes: the RPC link works while signed in and fails after the
// logout, and a telemetry link made after the logout refuses to connect.
TEST_F(PlatformChannelTest, BothSidesFollowTheSignInState)
{
    devicesim::DeviceSimOptions options;
    options.deviceId = QStringLiteral("WY-M4R-0001");
    options.dnsSd = false;
    devicesim::DeviceSimulator device(options);
    ASSERT_NE(device.start(), 0);
    sim.setRpcForward(kEntityId, device.baseUrl());

    WyApiClient api;
    api.setPlatformLink(makeDevicePlatformLink(*service));
    api.setEntityId(kEntityId);
    // No base address is set on this client, so an answer with the simulated device's own id shows
    // that the call went through the platform's forward.
    EXPECT_EQ(runTask(api.getAttribute()).shared.wyID, QStringLiteral("WY-M4R-0001"));

    runTask(service->logout());
    try {
        runTask(api.getAttribute());
        FAIL() << "expected no route once signed out";
    } catch (const DeviceCallError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("没有可用的连接方式"));
    }
    channel = std::make_unique<PlatformWebsocket>(kEntityId, stream, makePlatformTelemetryLink(*service));
    try {
        runTask(channel->connect());
        FAIL() << "expected the channel to refuse";
    } catch (const DeviceCallError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("PlatformWebsocket: not authenticated"));
    }
}

} // namespace
