/*
 * Runs the platform discovery source against a simulated platform and checks what it asks for, how
 * it pages, what it publishes and what a stop cuts off. The fixture points the shared outside
 * addresses at the simulator before a source starts, and puts them back after stopping its own
 * source. Evidence comes from three places: requests recorded by the simulator, batches delivered
 * through the results signal, and lines in the log history. Those records pile up across runs, so
 * a test that runs the source again clears or resets the ones it counts.
 */
#include "discovery/cloud_platform.h"

#include "core/log.h"
#include "device_simulator.h"
#include "platform_fixture.h"
#include "support/coro_test.h"
#include "support/log_lines.h"

#include <gtest/gtest.h>

using testsupport::logLines;

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// Counts finished runs by their closing log line. The match is on the prefix because the device
// count follows the colon. A test that has just cleared the log can wait for exactly 1.
int runsDone()
{
    const QList<LogMessage> history = AppLog::historyLogs();
    return static_cast<int>(std::count_if(history.begin(), history.end(),
        [](const LogMessage& m) { return m.message.startsWith(QStringLiteral("loadCloudDevices-done-count:")); }));
}

class CloudPlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log history is shared by the whole process, so lines left by an earlier test would
        // otherwise be counted by runsDone().
        clearLogs();
        ASSERT_TRUE(platform.listening);
        m_saved = OutsideAddresses::current();
        // Starts from a copy of the current addresses so that the platform's base URL is the one
        // entry that changes.
        OutsideAddresses loopback = m_saved;
        loopback.platformBaseUrl = platform.sim.baseUrl();
        OutsideAddresses::setCurrent(loopback);
        // An empty batch is recorded too, so batches.size() is the number of publications, not of
        // runs that found something.
        QObject::connect(&source, &DiscoveryService::results, &source,
            [this](const QList<DiscoveredDevice>& batch) { batches.append(batch); });
    }

    void TearDown() override
    {
        // Stopping comes before the addresses are restored, so the source is not left running
        // against the saved ones.
        runTask(source.stop());
        OutsideAddresses::setCurrent(m_saved);
        clearLogs();
    }

    static CloudPlatform::Options fast()
    {
        CloudPlatform::Options o;
        // The first run comes after 10 ms and the next a minute later, so a test sees one run per
        // start and can expect exactly one batch.
        o.firstRunDelay = 10ms;
        o.period = 60s;
        return o;
    }

    // Starts the source and waits for its first run to end.
    void firstRun()
    {
        runTask(source.start());
        // Not being busy is also true before the delayed first run begins, so the wait needs a
        // recorded query and a batch as well.
        ASSERT_TRUE(waitUntil([&] { return !source.isBusy() && platform.queries() >= 1 && !batches.isEmpty(); }));
    }

    // The page numbers the source asked for, in order.
    QList<int> pagesAsked() const
    {
        QList<int> pages;
        const QString path = QStringLiteral("/api/entitiesQuery/find");
        for (const auto& r : platform.sim.requestsTo(QStringLiteral("POST"), path)) {
            const Json query = r.json();
            // Checked here so that each test reading the page numbers also checks the page size.
            EXPECT_EQ(query["pageLink"]["pageSize"], 50);
            pages << query["pageLink"]["page"].get<int>();
        }
        return pages;
    }

    SimulatedPlatform platform;
    // Built from platform.login, so it has to be declared after platform; members are destroyed in
    // reverse order, which lets the platform outlive it.
    CloudPlatform source {*platform.login, fast()};
    QList<QList<DiscoveredDevice>> batches;

private:
    OutsideAddresses m_saved;
};

TEST_F(CloudPlatformTest, AsksForTheDeviceEntitiesWithTheirIdentityAttributes)
{
    platform.addNumbered(1);
    platform.signIn();
    firstRun();

    const auto sent = platform.sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/entitiesQuery/find"));
    ASSERT_EQ(sent.size(), 1u);
    const Json query = sent[0].json();
    EXPECT_EQ(query["entityFilter"], Json::parse(R"({"type":"entityType","entityType":"DEVICE"})"));
    EXPECT_EQ(query["entityFields"], Json::parse(R"([{"type":"ENTITY_FIELD","key":"type"}])"));
    // Arrays compare element by element, so the order of the four attribute keys is fixed by this
    // check too.
    EXPECT_EQ(query["latestValues"], Json::parse(R"([{"type":"ATTRIBUTE","key":"deviceId"},
        {"type":"ATTRIBUTE","key":"model"},{"type":"ATTRIBUTE","key":"deviceName"},
        {"type":"ATTRIBUTE","key":"active"}])"));
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0][0].id, QStringLiteral("P000"));
    EXPECT_EQ(batches[0][0].entityUuid, QStringLiteral("e0000000-0000-4000-8000-000000000000"));
    EXPECT_TRUE(logLines(LogLevel::debug).contains(QStringLiteral("loadCloudDevices-start")));
    EXPECT_TRUE(logLines(LogLevel::debug).contains(QStringLiteral("loadCloudDevices-done-count:1")));
}

TEST_F(CloudPlatformTest, PagesOfFiftyUntilThePlatformHasNoMore)
{
    struct PagingCase {
        int devices;
        QList<int> pages;
    };
    // The cases sit on the page boundary: 50 devices fill page 0 and must not cause a request for
    // page 1, while 51 need it. 120 devices come as 50, 50 and 20, hence pages 0 to 2. With no
    // devices, page 0 is still asked for and an empty batch is published.
    const PagingCase cases[] = {{0, {0}}, {1, {0}}, {50, {0}}, {51, {0, 1}}, {120, {0, 1, 2}}};
    int added = 0;
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(c.devices);
        platform.sim.store().devices() = Json::array();
        platform.addNumbered(c.devices);
        added = c.devices;
        // Requests, batches and log lines are reset for each case, because the checks below expect
        // the figures of a single run.
        platform.sim.clearRequests();
        batches.clear();
        clearLogs();
        if (!platform.login->authenticated()) {
            platform.signIn();
        }
        runTask(source.start());
        ASSERT_TRUE(waitUntil([] { return runsDone() == 1; }));
        // The same source is reused for the next case, and a fresh start brings a new first run.
        runTask(source.stop());
        EXPECT_EQ(pagesAsked(), c.pages);
        ASSERT_EQ(batches.size(), 1);
        EXPECT_EQ(batches[0].size(), added);
        if (added > 0) {
            // Ids count from zero and are padded to three digits, so 120 devices end at P119.
            EXPECT_EQ(batches[0].last().id, QStringLiteral("P%1").arg(added - 1, 3, 10, QLatin1Char('0')));
        }
    }
}

TEST_F(CloudPlatformTest, AFailingPageKeepsTheDevicesOfTheEarlierPages)
{
    // 170 devices would take four pages. The third one fails, so page 3 is never asked for and the
    // two full pages before it give 100 devices.
    platform.addNumbered(170);
    platform.signIn();
    int seen = 0;
    int failingPage = 2;
    platformsim::SimResponse failure = platformsim::SimResponse::platformError(500, QStringLiteral("boom"), 2);
    // The handler captures by reference, so the second half of the test changes its behaviour by
    // assigning new values. It runs before the simulator chooses its answer, which is why failNext
    // hits the very request being logged. The counter moves only for the query path, since the
    // path is compared first.
    QObject::connect(&platform.sim.http(), &platformsim::SimHttpServer::requestLogged, &source,
        [&](const QString&, const QString& path) {
            if (path == QStringLiteral("/api/entitiesQuery/find") && seen++ == failingPage) {
                platform.sim.failNext(QStringLiteral("POST"), path, failure);
            }
        });
    runTask(source.start());
    ASSERT_TRUE(waitUntil([] { return runsDone() == 1; }));
    EXPECT_EQ(pagesAsked(), (QList<int> {0, 1, 2}));
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].size(), 100);
    // The platform's general error is logged at trace level, any other at debug level.
    EXPECT_TRUE(logLines(LogLevel::trace).filter(QStringLiteral("请求设备列表失败:")).size() == 1);

    runTask(source.stop());
    clearLogs();
    seen = 0;
    failingPage = 0;
    failure = platformsim::PlatformSim::unauthorized(10);
    // With the refresh refused as well, the login cannot recover from the unauthorized answer by
    // getting a new token.
    platform.sim.refuseRefresh();
    runTask(source.start());
    ASSERT_TRUE(waitUntil([] { return runsDone() == 1; }));
    EXPECT_EQ(logLines(LogLevel::debug).filter(QStringLiteral("请求设备列表失败:")).size(), 1);
    // The earlier run left 100 devices in the last batch, so finding it empty proves that a run
    // failing on its first page still publishes.
    EXPECT_TRUE(batches.last().isEmpty());
}

TEST_F(CloudPlatformTest, EachEntityGivesItsIdNameAndModel)
{
    devicesim::DeviceSimOptions options;
    options.deviceId = QStringLiteral("WYASK0000001");
    options.model = QStringLiteral("J3");
    options.deviceName = QStringLiteral("Asked device");
    // Not announced on the network; the test reaches this device through the platform's
    // forwarding.
    options.dnsSd = false;
    devicesim::DeviceSimulator device(options);
    ASSERT_NE(device.start(), 0);

    const QString asked = QStringLiteral("e4000000-0000-4000-8000-000000000004");
    const QString offline = QStringLiteral("e5000000-0000-4000-8000-000000000005");
    // The values are entity id, entity type, device id, device name, model and active flag. Here
    // the type and the model attribute disagree on purpose, to show which one wins.
    platform.add({QStringLiteral("e1000000-0000-4000-8000-000000000001"), QStringLiteral("j3"), Json("D1"),
        Json("Deck"), Json("M4R"), std::nullopt});
    platform.add({QStringLiteral("e2000000-0000-4000-8000-000000000002"), QStringLiteral("default"), Json("D2"),
        std::nullopt, Json("M4R"), Json(true)});
    // No device id and not active: skipped without asking.
    platform.add({QStringLiteral("e3000000-0000-4000-8000-000000000003"), QStringLiteral("default"), Json(""),
        std::nullopt, std::nullopt, Json("false")});
    platform.add({asked, QStringLiteral("default"), std::nullopt, std::nullopt, std::nullopt, Json(true)});
    // The active flag counts both as a boolean and as the text "true". No forward is set for this
    // entity, so its question goes unanswered.
    platform.add({offline, QStringLiteral("default"), Json(""), std::nullopt, std::nullopt, Json("true")});
    platform.sim.setRpcForward(asked, device.baseUrl());
    platform.signIn();
    firstRun();

    ASSERT_EQ(batches.size(), 1);
    const QList<DiscoveredDevice>& batch = batches[0];
    // Of five entities, the inactive one and the one that could not be asked are left out.
    ASSERT_EQ(batch.size(), 3);
    EXPECT_EQ(batch[0].id, QStringLiteral("D1"));
    EXPECT_EQ(batch[0].model, QStringLiteral("j3")); // the entity type as it is, when it is a known model
    EXPECT_EQ(batch[0].name, QStringLiteral("Deck"));
    EXPECT_EQ(batch[1].id, QStringLiteral("D2"));
    EXPECT_EQ(batch[1].model, QStringLiteral("M4R"));
    // An unset optional would not equal a string, so a missing deviceName attribute gives a name
    // that is present but empty.
    EXPECT_EQ(batch[1].name, QStringLiteral(""));
    EXPECT_EQ(batch[2].id, QStringLiteral("WYASK0000001"));
    EXPECT_EQ(batch[2].model, QStringLiteral("J3"));
    EXPECT_EQ(batch[2].name, QStringLiteral("Asked device"));
    EXPECT_EQ(batch[2].entityUuid, asked);
    for (const DiscoveredDevice& d : batch) {
        EXPECT_FALSE(d.ipAddress || d.port || d.pinTime);
    }

    // Only the two active entities without an id were asked, through the platform.
    const auto rpc = platform.sim.requests();
    const auto twoWay = std::count_if(rpc.begin(), rpc.end(),
        [](const platformsim::SimRequest& r) { return r.path.startsWith(QStringLiteral("/api/rpc/twoway/")); });
    EXPECT_EQ(twoWay, 2);
    const QList<devicesim::DeviceSimRequest> calls = device.rpcRequests(QStringLiteral("getAttribute"));
    // The platform saw two calls but the device one, as the other had nowhere to be forwarded.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].params, Json::parse(R"({"keys":["deviceId","model","deviceName"]})"));

    const QStringList trace = logLines(LogLevel::trace);
    EXPECT_EQ(trace.filter(QStringLiteral("loadCloudDevices-getAttribute:{")).size(), 1);
    EXPECT_TRUE(trace.contains(QStringLiteral("loadCloudDevices-getAttribute-result:WYASK0000001,J3")));
    EXPECT_TRUE(trace.contains(QStringLiteral("loadCloudDevices-getAttribute-result:D1,j3")));
    EXPECT_TRUE(trace.contains(QStringLiteral("loadCloudDevices-查询deviceId失败,device-uuid:") + offline));
    EXPECT_EQ(trace.filter(QStringLiteral("loadCloudDevices-查询deviceId失败,err:")).size(), 1);
    device.stop();
}

TEST_F(CloudPlatformTest, SignedOutItRunsOnItsTimerButAsksNothing)
{
    platform.addNumbered(2);
    CloudPlatform::Options o = fast();
    o.period = 20ms;
    CloudPlatform ticking(*platform.login, o);
    runTask(ticking.start());
    // Long enough for the first run and several 20 ms ticks, so zero queries means the runs were
    // skipped, not that none was due.
    testsupport::spinEventLoop(120ms);
    EXPECT_EQ(platform.queries(), 0);

    // Signing in is seen at the next tick.
    platform.signIn();
    ASSERT_TRUE(waitUntil([&] { return platform.queries() >= 1 && !ticking.isBusy(); }));
    runTask(ticking.stop());
    // This source is a local object, so the test waits for its run to end before it goes out of
    // scope.
    ASSERT_TRUE(waitUntil([&] { return !ticking.isBusy(); }));
}

TEST_F(CloudPlatformTest, AStopDuringARunPublishesNothing)
{
    // 60 devices need two pages, so a run that ignored the stop would show up as a second query.
    platform.addNumbered(60);
    platform.signIn();
    platform.sim.delayNext(QStringLiteral("POST"), QStringLiteral("/api/entitiesQuery/find"), 150);
    runTask(source.start());
    ASSERT_TRUE(waitUntil([&] { return platform.queries() == 1; }));
    runTask(source.stop());
    EXPECT_FALSE(source.isStarted());
    // Outlasts the 150 ms delay, giving the late answer time to arrive and be dropped.
    testsupport::spinEventLoop(300ms);
    EXPECT_EQ(platform.queries(), 1); // no next page after the stop
    EXPECT_TRUE(batches.isEmpty());
    EXPECT_TRUE(logLines(LogLevel::debug).filter(QStringLiteral("loadCloudDevices-done-count:")).isEmpty());

    // The delayed first run after a stop does nothing.
    CloudPlatform::Options o = fast();
    o.firstRunDelay = 30ms;
    CloudPlatform late(*platform.login, o);
    runTask(late.start());
    runTask(late.stop());
    testsupport::spinEventLoop(100ms);
    EXPECT_EQ(platform.queries(), 1);
}

} // namespace
