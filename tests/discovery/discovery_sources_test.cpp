// The four real discovery sources driven by the discovery service, against the
// simulated device, a scripted Wi-Fi scanner and the simulated platform, all on
// loopback.

#include "discovery/cloud_platform.h"
#include "discovery/device_discovery_service.h"
#include "discovery/http_connect.h"
#include "discovery/mdns_lookup.h"
#include "discovery/wifi_hotspot.h"

#include "device_simulator.h"
#include "discovery/fake_wifi_scanner.h"
#include "discovery_fixture.h"
#include "platform_fixture.h"
#include "support/fake_connectivity_watcher.h"
#include "support/free_port.h"

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// Only the SSID differs between the access points the tests deliver.
WifiAccessPoint ap(const char* ssid)
{
    return WifiAccessPoint {QString::fromUtf8(ssid), {}, 50, 2412};
}

// The first run starts almost at once, while the 60 s period keeps periodic runs out of a short
// test. A further run seen by a test therefore comes from something the test did.
MdnsLookup::Options fastDnsSd()
{
    MdnsLookup::Options o;
    o.firstRunDelay = 10ms;
    o.period = 60s;
    o.answerWindow = 100ms;
    o.httpTimeout = 5s;
    return o;
}

HttpConnect::Options fastProbe()
{
    HttpConnect::Options o;
    o.firstRunDelay = 10ms;
    // As for DNS-SD, long enough that a second probe soon after the first points to a restart.
    o.period = 60s;
    o.timeout = 5s;
    return o;
}

class DiscoverySourcesTest : public DiscoveryDbTest {
protected:
    void SetUp() override
    {
        DiscoveryDbTest::SetUp();
        devicesim::DeviceSimOptions options;
        options.deviceId = QStringLiteral("WYSIM0000001");
        options.model = QStringLiteral("J3");
        options.deviceName = QStringLiteral("Deck north");
        device = std::make_unique<devicesim::DeviceSimulator>(options);
        // A fatal failure here skips the test body but not TearDown, which can still call stop()
        // because device is already set.
        ASSERT_NE(device->start(), 0);
    }

    void TearDown() override
    {
        device->stop();
        DiscoveryDbTest::TearDown();
    }

    // The gateway (and with it a new device's default address) and the DNS-SD
    // destination, all on loopback.
    static void pointAt(const QString& gatewayHost, quint16 gatewayPort, quint16 dnsSdPort)
    {
        // Starts from the current addresses, so the platform and update hosts keep the loopback
        // values from the base SetUp. Tests call this before they start the service.
        OutsideAddresses a = OutsideAddresses::current();
        a.deviceGatewayHost = gatewayHost;
        a.deviceGatewayPort = gatewayPort;
        a.dnsSdGroup = QStringLiteral("127.0.0.1");
        a.dnsSdPort = dnsSdPort;
        OutsideAddresses::setCurrent(a);
    }

    std::unique_ptr<DeviceDiscoveryService> service(DiscoverySources sources)
    {
        auto s = std::make_unique<DeviceDiscoveryService>(std::move(sources), watcher, DatabaseWorker::instance());
        // Connected before the caller can start discovery, so no list is missed. The lambda writes
        // to the fixture, which outlives the service because tests hold the returned pointer in a
        // local variable.
        QObject::connect(s.get(), &DeviceDiscoveryService::devicesStream,
            [this](const QList<DiscoveredDevice>& list) { published.append(list); });
        return s;
    }

    DiscoverySources localNetwork()
    {
        DiscoverySources sources;
        sources.mdnsLookup = std::make_unique<MdnsLookup>(fastDnsSd());
        sources.httpConnect = std::make_unique<HttpConnect>(fastProbe());
        return sources;
    }

    int attributeProbes() const
    {
        int n = 0;
        for (const devicesim::DeviceSimRequest& r : device->requests()) {
            // Matches the exact path. Tests compare counts taken before and after a step on the
            // same device, since other steps may have probed it too.
            n += r.path == QStringLiteral("/api/attribute") ? 1 : 0;
        }
        return n;
    }

    // Waits until the local-network sources have ended their runs.
    static void settle(DeviceDiscoveryService& s)
    {
        // Either source may be left out of a test, so both pointers can be null and a missing
        // source counts as idle.
        auto* mdns = static_cast<MdnsLookup*>(s.mdnsLookup());
        auto* http = static_cast<HttpConnect*>(s.httpConnect());
        EXPECT_TRUE(waitUntil([&] { return (!mdns || !mdns->isBusy()) && (!http || !http->isBusy()); }));
        // A source can be idle while its last findings are still on their way. The spin delivers
        // them, and draining the database then makes sure rows() sees their saves.
        testsupport::spinEventLoop(20ms);
        drainDatabase();
    }

    std::unique_ptr<devicesim::DeviceSimulator> device;
    FakeConnectivityWatcher watcher;
    // Each list the service emitted, oldest first, across all services a test creates. last()
    // needs at least one entry.
    QList<QList<DiscoveredDevice>> published;
};

TEST_F(DiscoverySourcesTest, AHotspotFindingIsCompletedByTheLocalNetworkSources)
{
    const QString id = QStringLiteral("WYSIM0000001");
    auto scanner = std::make_shared<FakeWifiScanner>();
    {
        // The gateway address and port differ from the device's own, so the row saved now can be
        // told apart from the one written by the local sources later.
        pointAt(QStringLiteral("127.0.0.2"), 9999, device->port());
        DiscoverySources sources;
        sources.wifiHotspot = std::make_unique<WifiHotspot>(scanner);
        auto hotspotOnly = service(std::move(sources));
        runTask(hotspotOnly->startDiscovery());
        // Only the first SSID yields a device: "QDX-LM-WYSIM0000001" gives the id WYSIM0000001,
        // while the other two add nothing to the published list.
        scanner->deliver({ap("QDX-LM-WYSIM0000001"), ap("QDX-7f3a"), ap("Office")});
        ASSERT_TRUE(waitUntil([&] { return !published.isEmpty() && idsOf(published.last()).contains(id); }));
        EXPECT_EQ(idsOf(published.last()), QStringList {id});
        // Saved under the SSID's id, named by it, at the gateway's address and port.
        EXPECT_EQ(rows()[id],
            (SavedRow {
                id, QStringLiteral("127.0.0.2"), 9999, std::nullopt, std::nullopt, std::nullopt, rows()[id].lastSeen}));
        hotspotOnly->dispose();
    }

    // Both sources now reach the same simulated device, so their findings share one id and have to
    // end up in the single row left by the hotspot.
    pointAt(QStringLiteral("127.0.0.1"), device->port(), device->port());
    auto local = service(localNetwork());
    runTask(local->startDiscovery());
    // Waits on the saved model because the hotspot left it empty. The published lists would not
    // do, as they already contain this id from the first service.
    ASSERT_TRUE(waitUntil([&] { return rows()[id].model == QStringLiteral("J3"); }));
    settle(*local);
    // DNS-SD brings the address, port, model and name; the gateway probe the same id.
    EXPECT_EQ(rows()[id],
        (SavedRow {QStringLiteral("Deck north"), QStringLiteral("127.0.0.1"), device->port(), QStringLiteral("J3"),
            std::nullopt, std::nullopt, rows()[id].lastSeen}));
    EXPECT_GE(attributeProbes(), 1);
    EXPECT_EQ(rows().size(), 1);
    // value(0) gives a default device for an empty list, so the checks below fail instead of
    // reading out of range.
    const DiscoveredDevice shown = published.last().value(0);
    EXPECT_EQ(shown.id, id);
    EXPECT_EQ(shown.ipAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(shown.port, device->port());

    // A connectivity change: both local-network sources run again at once.
    const DnsSdQuerier* client = static_cast<MdnsLookup*>(local->mdnsLookup())->client();
    // Counted after settle(), so that no earlier run can still add a probe.
    const int probes = attributeProbes();
    watcher.set({ConnectivityKind::ethernet});
    ASSERT_TRUE(waitUntil([&] { return attributeProbes() > probes; }));
    // Only the two addresses are compared; the old pointer is not dereferenced, as its object may
    // be gone.
    EXPECT_NE(static_cast<MdnsLookup*>(local->mdnsLookup())->client(), client);
    settle(*local);
    local->stopDiscovery();
    // Lets runs still under way finish before local is destroyed at the end of the test.
    settle(*local);
}

TEST_F(DiscoverySourcesTest, AGatewayFindingKeepsTheGatewayAddress)
{
    // Replaces the fixture's device with one that has its own id; TearDown will stop the new one.
    device->stop();
    devicesim::DeviceSimOptions options;
    options.deviceId = QStringLiteral("GW0000000002");
    options.model = QStringLiteral("M4R");
    options.deviceName = QStringLiteral("Gate");
    // With DNS-SD off here and a port without a listener as its destination, the id, name and
    // model can only come from the gateway probe.
    options.dnsSd = false;
    device = std::make_unique<devicesim::DeviceSimulator>(options);
    ASSERT_NE(device->start(), 0);
    pointAt(QStringLiteral("127.0.0.1"), device->port(), testsupport::freeLoopbackPort()); // DNS-SD finds nothing

    auto local = service(localNetwork());
    runTask(local->startDiscovery());
    const QString id = QStringLiteral("GW0000000002");
    ASSERT_TRUE(waitUntil([&] { return rows().contains(id); }));
    settle(*local);
    EXPECT_EQ(rows()[id],
        (SavedRow {QStringLiteral("Gate"), QStringLiteral("127.0.0.1"), device->port(), QStringLiteral("M4R"),
            std::nullopt, std::nullopt, rows()[id].lastSeen}));
    local->stopDiscovery();
    settle(*local);
}

TEST_F(DiscoverySourcesTest, AnEmptyDnsSdIdIsAskedOfTheDeviceItself)
{
    device->stop();
    devicesim::DeviceSimOptions options;
    options.deviceId = QStringLiteral("NOID00000003");
    options.model = QStringLiteral("Z5");
    options.deviceName = QStringLiteral("Quay");
    // The announcement carries no id, so the lookup has to fetch it over HTTP before the device
    // can be saved.
    options.dnsSdEmptyDeviceId = true;
    options.dnsSdOddTxtLines = true;
    device = std::make_unique<devicesim::DeviceSimulator>(options);
    ASSERT_NE(device->start(), 0);
    pointAt(QStringLiteral("127.0.0.1"), testsupport::freeLoopbackPort(), device->port()); // no gateway

    DiscoverySources sources;
    // The gateway probe is not among the sources, so a request for /api/attribute has to come from
    // the DNS-SD lookup.
    sources.mdnsLookup = std::make_unique<MdnsLookup>(fastDnsSd());
    auto local = service(std::move(sources));
    runTask(local->startDiscovery());
    const QString id = QStringLiteral("NOID00000003");
    ASSERT_TRUE(waitUntil([&] { return rows().contains(id); }));
    settle(*local);
    EXPECT_GE(attributeProbes(), 1) << "the id came from the device's /api/attribute";
    EXPECT_EQ(rows()[id].ipAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rows()[id].port, device->port());
    local->stopDiscovery();
    settle(*local);
}

TEST_F(DiscoverySourcesTest, PlatformDevicesAreSavedWithTheirEntityAndNotRestartedByConnectivity)
{
    // Declared before the service and so destroyed after it, which keeps the login alive for the
    // source that was given it.
    SimulatedPlatform platform;
    ASSERT_TRUE(platform.listening);
    OutsideAddresses a = OutsideAddresses::current();
    a.platformBaseUrl = platform.sim.baseUrl();
    OutsideAddresses::setCurrent(a);
    const QString asked = QStringLiteral("e4000000-0000-4000-8000-000000000004");
    const QString known = QStringLiteral("e1000000-0000-4000-8000-000000000001");
    // This entity has an empty string where the next one has "CLOUD1", so its id must be asked of
    // the device. The forward set below sends that call to the simulator, and the row is saved as
    // WYSIM0000001.
    platform.add({asked, QStringLiteral("default"), Json(""), std::nullopt, std::nullopt, Json(true)});
    platform.add({known, QStringLiteral("j3"), Json("CLOUD1"), Json("Pier"), std::nullopt, std::nullopt});
    platform.sim.setRpcForward(asked, device->baseUrl());
    platform.signIn();

    CloudPlatform::Options options;
    options.firstRunDelay = 10ms;
    options.period = 60s;
    DiscoverySources sources;
    sources.cloudPlatform = std::make_unique<CloudPlatform>(*platform.login, options);
    auto cloudOnly = service(std::move(sources));
    auto* cloud = static_cast<CloudPlatform*>(cloudOnly->cloudPlatform());
    runTask(cloudOnly->startDiscovery());
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 2; }));
    // Both rows can be there before the run has ended, so wait for the source as well before
    // reading them.
    ASSERT_TRUE(waitUntil([&] { return !cloud->isBusy(); }));
    drainDatabase();

    const QMap<QString, SavedRow> saved = rows();
    EXPECT_EQ(saved[QStringLiteral("WYSIM0000001")].name, QStringLiteral("Deck north"));
    EXPECT_EQ(saved[QStringLiteral("WYSIM0000001")].model, QStringLiteral("J3"));
    EXPECT_EQ(saved[QStringLiteral("WYSIM0000001")].entityUuid, asked);
    EXPECT_EQ(saved[QStringLiteral("CLOUD1")].name, QStringLiteral("Pier"));
    // The lower-case "j3" is the platform's own text; the row above has "J3", as the simulated
    // device reports it.
    EXPECT_EQ(saved[QStringLiteral("CLOUD1")].model, QStringLiteral("j3"));
    EXPECT_EQ(saved[QStringLiteral("CLOUD1")].entityUuid, known);
    EXPECT_EQ(published.last().size(), 2);

    // Connectivity changes leave the platform source alone; a pause and resume restart it.
    const int queries = platform.queries();
    watcher.set({ConnectivityKind::ethernet});
    // A restart would query again after its 10 ms first delay, so 200 ms is ample to notice one,
    // and the 60 s period adds no query of its own.
    testsupport::spinEventLoop(200ms);
    EXPECT_EQ(platform.queries(), queries);
    runTask(cloudOnly->pauseCloudPlatform());
    EXPECT_FALSE(cloud->isStarted());
    runTask(cloudOnly->resumeCloudPlatform());
    // Still compared with the count from before the pause, so a new query shows that resuming
    // started another run.
    ASSERT_TRUE(waitUntil([&] { return platform.queries() > queries && !cloud->isBusy(); }));
    cloudOnly->stopDiscovery();
}

} // namespace
