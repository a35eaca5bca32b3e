// The platform route of the device API client: the simulated platform's two-way RPC,
// signed in through the platform client, forwarding to a simulated device or
// answering as for an offline device.
#include "core/log.h"
#include "device/device_call_error.h"
#include "device/thingsboard_platform_link.h"
#include "device/wy_api_client.h"
#include "device_simulator.h"
#include "platform/sim_client_fixture.h"
#include "platform/thingsboard_error.h"

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;
using testsupport::runTask;

namespace {

// Forwards are registered under this id, and it is the last part of the two-way RPC path that the
// tests look up.
const QString kEntityId = QStringLiteral("d1000000-0000-4000-8000-000000000001");

// A call passes from the API client through the link and the platform client to the simulated
// platform, which forwards it to the simulated device. Tests can watch it at both ends: the
// platform's recorded requests and the device's received envelopes. Signing in is left to each
// test.
class PlatformRouteTest : public SimClientTest {
protected:
    void SetUp() override
    {
        SimClientTest::SetUp();
        devicesim::DeviceSimOptions options;
        options.deviceId = QStringLiteral("WY-M4R-0001");
        options.dnsSd = false;
        device = std::make_unique<devicesim::DeviceSimulator>(options);
        ASSERT_NE(device->start(), 0);
        sim.setRpcForward(kEntityId, device->baseUrl());
        // The lambda reads the flag whenever the link asks, so a test can change it after SetUp.
        // The flag is separate from the client's tokens: signIn supplies the tokens, signedIn only
        // tells the link whether it may be used.
        api.setPlatformLink(std::make_shared<ThingsboardPlatformLink>(*client, [this] { return signedIn; }));
        api.setEntityId(kEntityId);
        // Drops the lines logged during setup, so that the log checks see what the test itself
        // caused.
        clearLogs();
    }

    std::unique_ptr<devicesim::DeviceSimulator> device;
    WyApiClient api;
    bool signedIn = true;
};

TEST_F(PlatformRouteTest, CallsGoThroughTheTwoWayRpcToTheDevice)
{
    const auto tokens = signIn();
    const WifiInfo wifi = runTask(api.getWifi());
    EXPECT_EQ(wifi.config.wlan0->ssid, QStringLiteral("site-office"));

    // Exactly one request is expected, so a call that was repeated on the way would fail here.
    const auto forwarded = sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/rpc/twoway/") + kEntityId);
    ASSERT_EQ(forwarded.size(), 1u);
    // Compared as bytes: a call without arguments still sends an empty params object, not a
    // missing key.
    EXPECT_EQ(forwarded[0].body, QByteArray(R"({"method":"getWifi","params":{}})"));
    EXPECT_EQ(forwarded[0].header("X-Authorization"), bearer(tokens.token));
    ASSERT_EQ(device->rpcRequests(QStringLiteral("getWifi")).size(), 1);

    // The envelope travels unchanged, the optional keys included.
    Json envelope = WyApiClient::envelope(QStringLiteral("wake"), Json::object());
    envelope["timeout"] = 5000;
    envelope["persistent"] = false;
    runTask(api.postRpc(envelope));
    // Compares what the device received with what was sent, so a key dropped or rewritten by the
    // client or the platform would show.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wake")).constLast().json, envelope);

    // The device's refusal comes back through the platform as it was sent.
    device->faults().refusalCode = QStringLiteral("500");
    device->faults().errorText = QStringLiteral("name taken");
    // The refusal arrives as the device's error type and not as a platform error, although it came
    // through the platform.
    EXPECT_THROW(runTask(api.setDeviceName(QStringLiteral("x"))), DeviceRefusalError);
}

// The platform answers a call the device did not take in time with a bare 504.
TEST_F(PlatformRouteTest, AnOfflineDeviceReadsAsOfflineWithThePlatformsStatus)
{
    signIn();
    // No forward target makes the simulator answer as it does for an offline device.
    sim.setRpcForward(kEntityId, std::nullopt);
    // The measurement calls return the failure as an ApiError value, while getWifi below throws
    // the platform's error. Callers have to handle both forms.
    EXPECT_EQ(
        runTask(api.startMeasurement(QStringLiteral("Sync"), 0, 5)), ApiError {QStringLiteral("Device is offline")});
    try {
        runTask(api.getWifi());
        FAIL() << "expected the platform's error";
    } catch (const brenmor_client::ThingsboardError& e) {
        EXPECT_EQ(e.status, 504);
        EXPECT_EQ(e.message, QStringLiteral("Device is offline"));
    }
    bool logged = false;
    for (const LogMessage& m : AppLog::historyLogs()) {
        logged = logged || m.message.startsWith(QStringLiteral("rpc-error: "));
    }
    EXPECT_TRUE(logged);

    // A device that stopped answering is offline too.
    sim.setRpcForward(kEntityId, device->baseUrl());
    // The forward is in place again, but the device turns connections away. The caller must get
    // the same text as with no forward at all.
    device->setRefuseConnections(true);
    EXPECT_EQ(runTask(api.wyStopMeasure(0)), ApiError {QStringLiteral("Device is offline")});
}

TEST_F(PlatformRouteTest, SignedOutThereIsNoRoute)
{
    signedIn = false;
    try {
        runTask(api.getWifi());
        FAIL() << "expected no route";
    } catch (const DeviceCallError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("没有可用的连接方式"));
    }
    // The wildcard covers every entity id: the call fails without any RPC request reaching the
    // platform.
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/rpc/twoway/*")).empty());
}

// Runs the calls that carry secrets through success, failure and token renewal, then searches the
// whole log history for them.
TEST_F(PlatformRouteTest, NoTokenOrPassPhraseReachesALogLineInAPlatformSession)
{
    const auto tokens = signIn();
    SetWifiParams params = SetWifiParams::fromJson(
        Json::parse(R"({"wifi":true,"config":{"wlan0":{"enabled":true,"ssid":"yard","password":"Yard-Pass-77"}}})"));
    runTask(api.setWifi(params));
    runTask(api.getWifi());
    sim.setRpcForward(kEntityId, std::nullopt);
    // The failing call matters most here, since errors are logged and this one has the pass phrase
    // in its parameters.
    EXPECT_THROW(runTask(api.setWifi(params)), brenmor_client::ThingsboardError);
    // A renewal on the way: the expired token is renewed and the call replayed.
    signInExpired();
    sim.setRpcForward(kEntityId, device->baseUrl());
    runTask(api.getWifi());
    runTask(client->logout());

    QStringList secrets {QStringLiteral("Yard-Pass-77"), tokens.token, tokens.refreshToken};
    // Covers the refresh tokens the simulator has handed out, including any that no local variable
    // holds.
    for (const QString& t : sim.issuedRefreshTokens()) {
        secrets << t;
    }
    for (const QString& token : std::as_const(secrets)) {
        // Tokens are searched part by part between the dots, so a log line with only a piece of
        // one is found too. The pass phrase has no dot and is searched whole.
        for (const QString& part : token.split(QLatin1Char('.'))) {
            // Short parts could turn up in ordinary text by chance, and an empty part is contained
            // in every string. The pass phrase has 12 characters and so is not skipped.
            if (part.size() < 8) {
                continue;
            }
            for (const LogMessage& m : AppLog::historyLogs()) {
                EXPECT_FALSE(m.message.contains(part)) << m.message.toStdString();
            }
        }
    }
}

} // namespace
