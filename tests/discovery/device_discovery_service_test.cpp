/*
 * Drives the merging service over four scripted sources, a fake connectivity watcher and the test
 * database, and checks which rows a batch writes, which list is published and which sources are
 * started or stopped. A batch enters through a source's report, is saved through the database
 * worker, and comes back as a complete list on devicesStream. The scripted sources write their
 * calls into one shared list, so the order across sources can be compared. Saving is asynchronous,
 * so tests wait for a publication or a log line, or drain the database before they conclude that
 * nothing happened.
 */
#include "discovery/device_discovery_service.h"
#include "platform/secret_store.h"
#include "platform/tb_client_service.h"
#include "platform/token_storage.h"

#include "core/path_component.h"
#include "discovery_fixture.h"
#include "support/fake_connectivity_watcher.h"

using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// A service over four scripted sources, recording what it publishes.
class DeviceDiscoveryServiceTest : public DiscoveryDbTest {
protected:
    void SetUp() override
    {
        // The base class goes first so that the database is set up before a service is built on
        // its worker.
        DiscoveryDbTest::SetUp();
        DiscoverySources sources;
        // The name becomes the prefix of the recorded calls, as in "dns.start", and the shared
        // pointer puts the calls of all four sources in one sequence.
        sources.mdnsLookup = std::make_unique<ScriptedSource>(QStringLiteral("dns"), &events);
        sources.httpConnect = std::make_unique<ScriptedSource>(QStringLiteral("gateway"), &events);
        sources.wifiHotspot = std::make_unique<ScriptedSource>(QStringLiteral("hotspot"), &events);
        sources.cloudPlatform = std::make_unique<ScriptedSource>(QStringLiteral("cloud"), &events);
        // The service takes over the sources here; from now on the tests reach them through its
        // accessors.
        service = std::make_unique<DeviceDiscoveryService>(std::move(sources), watcher, DatabaseWorker::instance());
        QObject::connect(service.get(), &DeviceDiscoveryService::devicesStream,
            [this](const QList<DiscoveredDevice>& list) { published.append(list); });
    }

    void TearDown() override
    {
        // The service goes before the database it saves to, the reverse of the set-up order.
        service.reset();
        DiscoveryDbTest::TearDown();
    }

    ScriptedSource& source(int i) const
    {
        DiscoveryService* all[]
            = {service->mdnsLookup(), service->httpConnect(), service->wifiHotspot(), service->cloudPlatform()};
        // The cast holds because SetUp() fills all four places with a ScriptedSource.
        return *static_cast<ScriptedSource*>(all[i]);
    }
    ScriptedSource& dns() const { return source(0); }
    ScriptedSource& gateway() const { return source(1); }
    ScriptedSource& hotspot() const { return source(2); }
    ScriptedSource& cloud() const { return source(3); }

    void start()
    {
        runTask(service->startDiscovery());
        // Drops the start calls and the first publication of the saved list, so a test sees only
        // what it causes afterwards.
        events.clear();
        published.clear();
    }

    // Hands the batch to a source and waits for the publication that follows it.
    QList<DiscoveredDevice> merge(ScriptedSource& from, const QList<DiscoveredDevice>& batch)
    {
        // The count is taken before reporting, so an earlier publication cannot satisfy the wait.
        // If none follows, the failure is recorded and the previous list is returned, or an empty
        // one if there was none.
        const qsizetype before = published.size();
        from.report(batch);
        EXPECT_TRUE(waitUntil([&] { return published.size() > before; }));
        return published.isEmpty() ? QList<DiscoveredDevice>() : published.last();
    }

    QStringList events;
    // Declared before the service, like events, because both are used by it and its sources and
    // have to outlive them.
    FakeConnectivityWatcher watcher;
    std::unique_ptr<DeviceDiscoveryService> service;
    QList<QList<DiscoveredDevice>> published;
};

TEST_F(DeviceDiscoveryServiceTest, StartShowsTheSavedDevicesFirstThenStartsEverySourceInOrder)
{
    exec(QStringLiteral("INSERT INTO devices (device_id, name, last_seen_time) VALUES ('OLD1', 'Old', 5)"));
    // A second listener adds publications to the same list as the source calls, which makes "list
    // first, then the sources" checkable.
    QObject::connect(service.get(), &DeviceDiscoveryService::devicesStream,
        [this](const QList<DiscoveredDevice>&) { events << QStringLiteral("published"); });
    dns().failStart = true; // logged; the others start all the same
    runTask(service->startDiscovery());

    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(idsOf(published[0]), QStringList {QStringLiteral("OLD1")});
    // The failing source still records its start, so its place in the order is visible.
    EXPECT_EQ(events, (QStringList {"published", "dns.start", "gateway.start", "hotspot.start", "cloud.start"}));
    EXPECT_TRUE(
        logLines(LogLevel::debug).contains(QStringLiteral("启动 MdnsLookup 失败: no network interface to search on")));
    EXPECT_TRUE(service->isRunning());

    // Starting again while running reloads nothing and starts nothing.
    events.clear();
    runTask(service->startDiscovery());
    // A reload would pass through the database, so draining it gives a wrongly repeated load the
    // chance to show up.
    drainDatabase();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(published.size(), 1);
}

TEST_F(DeviceDiscoveryServiceTest, EachBatchIsSavedThenTheWholeTablePublishedOnce)
{
    start();
    const QList<DiscoveredDevice> list = merge(gateway(),
        {found(QStringLiteral("A1"), QStringLiteral("Bridge")), found(QStringLiteral("B2")),
            found(QStringLiteral("C3"))});
    // merge() returns at the first publication; draining afterwards would reveal one publication
    // per device instead of one per batch.
    drainDatabase();
    EXPECT_EQ(published.size(), 1);
    EXPECT_EQ(list.size(), 3);

    const QMap<QString, SavedRow> saved = rows();
    ASSERT_EQ(saved.size(), 3);
    // A new device takes the defaults for what the source did not carry.
    EXPECT_EQ(saved[QStringLiteral("B2")].name, QStringLiteral("B2"));
    EXPECT_EQ(saved[QStringLiteral("B2")].ipAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(saved[QStringLiteral("B2")].port, 9999);
    EXPECT_EQ(saved[QStringLiteral("A1")].name, QStringLiteral("Bridge"));

    // The next batch of another source publishes again: the complete table.
    const QList<DiscoveredDevice> next = merge(cloud(), {found(QStringLiteral("D4"))});
    EXPECT_EQ(next.size(), 4);
    EXPECT_EQ(published.size(), 2);
}

TEST_F(DeviceDiscoveryServiceTest, TheListIsPinnedFirstThenByLastSightingThenByCreation)
{
    // SEEN2 and SAME_OLD share the last sighting 200, so creation time decides and the newer one,
    // 1 against 0, comes first. The row without an id has the highest sighting, 999, and would
    // lead the list if it were not filtered out.
    exec(QStringLiteral("INSERT INTO devices (device_id, name, last_seen_time, create_time) VALUES "
                        "('SEEN1', 'a', 100, 1), ('SEEN3', 'b', 300, 1), ('SEEN2', 'c', 200, 1), "
                        "('SAME_OLD', 'd', 200, 0), ('', 'no id', 999, 1)"));
    runTask(service->loadSavedDevices());
    ASSERT_EQ(published.size(), 1);
    // A row with an empty id is never published.
    EXPECT_EQ(idsOf(published.last()), (QStringList {"SEEN3", "SEEN2", "SAME_OLD", "SEEN1"}));

    // SEEN1 has the oldest sighting, so its move to the front can come only from the pin.
    runTask(service->updateDevicePin(QStringLiteral("SEEN1"), true));
    EXPECT_EQ(idsOf(published.last()), (QStringList {"SEEN1", "SEEN3", "SEEN2", "SAME_OLD"}));
    // Moves the first pin back in time, since two pins set in quick succession could carry the
    // same value. The later pin then leads.
    exec(QStringLiteral("UPDATE devices SET pin_time = pin_time - 10 WHERE device_id = 'SEEN1'"));
    runTask(service->updateDevicePin(QStringLiteral("SAME_OLD"), true));
    EXPECT_EQ(idsOf(published.last()), (QStringList {"SAME_OLD", "SEEN1", "SEEN3", "SEEN2"}));
    EXPECT_TRUE(published.last()[0].pinTime.has_value());

    // Unpinning returns the device to its place by sighting and creation, behind SEEN2 and ahead
    // of nothing, because SEEN1 is still pinned.
    runTask(service->updateDevicePin(QStringLiteral("SAME_OLD"), false));
    EXPECT_EQ(idsOf(published.last()), (QStringList {"SEEN1", "SEEN3", "SEEN2", "SAME_OLD"}));
    EXPECT_FALSE(rows()[QStringLiteral("SAME_OLD")].pinTime.has_value());
}

// What a second report does to a saved device.
struct MergeCase {
    const char* what;
    DiscoveredDevice entry;
    // The row is compared as a whole, so a case also fails when a field the report did not carry
    // has changed.
    SavedRow expected;
};

// An argument left out stays unset, meaning the report does not carry that field, whereas
// QString() is carried but empty. The id is not trimmed here, so cases can pass one with spaces.
DiscoveredDevice entry(const char* id, std::optional<QString> name = std::nullopt,
    std::optional<QString> ip = std::nullopt, std::optional<int> port = std::nullopt,
    std::optional<QString> model = std::nullopt, std::optional<QString> entity = std::nullopt)
{
    DiscoveredDevice d;
    d.id = QString::fromUtf8(id);
    d.name = std::move(name);
    d.ipAddress = std::move(ip);
    d.port = port;
    d.model = std::move(model);
    d.entityUuid = std::move(entity);
    return d;
}

TEST_F(DeviceDiscoveryServiceTest, ASecondReportChangesOnlyWhatItCarries)
{
    const QString kIp = QStringLiteral("127.0.0.5");
    const SavedRow before {
        QStringLiteral("Saved name"), kIp, 8080, QStringLiteral("M4R"), QStringLiteral("e-1"), std::nullopt, 0};
    auto with = [&](auto change) {
        SavedRow r = before;
        change(r);
        return r;
    };
    // A blank name, or one equal to the id, counts as no name: "A1" for device A1 leaves "Saved
    // name" in place, while " Deck 2 " is stored as "Deck 2". Empty text for model or address
    // likewise keeps the saved value. Each remaining case changes one field and expects the others
    // untouched.
    const std::vector<MergeCase> cases = {
        {"id with spaces, blank name", entry(" A1 ", QStringLiteral("   ")), before},
        {"no name", entry("A1"), before},
        {"name equal to the id", entry("A1", QStringLiteral("A1")), before},
        {"another name, trimmed", entry("A1", QStringLiteral(" Deck 2 ")),
            with([](SavedRow& r) { r.name = QStringLiteral("Deck 2"); })},
        {"empty model and address", entry("A1", std::nullopt, QString(), std::nullopt, QString()), before},
        {"new address", entry("A1", std::nullopt, QStringLiteral("127.0.0.9")),
            with([](SavedRow& r) { r.ipAddress = QStringLiteral("127.0.0.9"); })},
        {"new port", entry("A1", std::nullopt, std::nullopt, 9000), with([](SavedRow& r) { r.port = 9000; })},
        {"new model", entry("A1", std::nullopt, std::nullopt, std::nullopt, QStringLiteral("J3")),
            with([](SavedRow& r) { r.model = QStringLiteral("J3"); })},
        {"new entity id", entry("A1", std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("e-2")),
            with([](SavedRow& r) { r.entityUuid = QStringLiteral("e-2"); })},
    };
    start();
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one running service, so the table is emptied and the first report
        // repeated to give each the same starting row.
        exec(QStringLiteral("DELETE FROM devices"));
        merge(cloud(),
            {entry("A1", QStringLiteral("Saved name"), kIp, 8080, QStringLiteral("M4R"), QStringLiteral("e-1"))});
        // Saving the first report can set the current time, which no expected row could name. Zero
        // matches the row in before, and the second report of the same run must leave it alone.
        exec(QStringLiteral("UPDATE devices SET last_seen_time = 0"));
        merge(dns(), {c.entry});
        const QMap<QString, SavedRow> saved = rows();
        // The id with spaces has to land on the same row; untrimmed, it would add a second key.
        ASSERT_EQ(saved.keys(), QStringList {QStringLiteral("A1")});
        EXPECT_EQ(saved.first(), c.expected);
    }
}

TEST_F(DeviceDiscoveryServiceTest, LastSeenIsSetAtTheFirstSightingOfEachRun)
{
    start();
    merge(hotspot(), {found(QStringLiteral("A1"))});
    EXPECT_GT(rows()[QStringLiteral("A1")].lastSeen, 0);

    // 1 lies far below any real clock value, so it shows whether a later sighting wrote the time
    // again. In the same run, a report from another source updates the name but leaves this value.
    exec(QStringLiteral("UPDATE devices SET last_seen_time = 1"));
    merge(dns(), {found(QStringLiteral("A1"), QStringLiteral("Deck"))});
    EXPECT_EQ(rows()[QStringLiteral("A1")].lastSeen, 1);
    EXPECT_EQ(rows()[QStringLiteral("A1")].name, QStringLiteral("Deck"));

    // Stopping and starting begins a new run, in which the device counts as unseen and gets a new
    // time.
    service->stopDiscovery();
    start();
    merge(hotspot(), {found(QStringLiteral("A1"))});
    EXPECT_GT(rows()[QStringLiteral("A1")].lastSeen, 1);
}

TEST_F(DeviceDiscoveryServiceTest, BlankAndUnusableIdsChangeNothing)
{
    start();
    // Unusable entries are dropped one by one, so OK1 is saved although it comes last in the
    // batch.
    merge(cloud(), {found(QStringLiteral("   ")), found(QStringLiteral("../evil")), found(QStringLiteral("OK1"))});
    EXPECT_EQ(rows().keys(), QStringList {QStringLiteral("OK1")});
    EXPECT_TRUE(
        logged(LogLevel::error, QStringLiteral("Discovered device skipped, its id cannot name a folder: ../evil")));

    // A batch of nothing but such ids publishes nothing.
    published.clear();
    cloud().report({found(QString()), found(QStringLiteral("a/b"))});
    // With no publication to wait for, draining the database is what makes the empty result below
    // meaningful.
    drainDatabase();
    EXPECT_TRUE(published.isEmpty());
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(DeviceDiscoveryServiceTest, EmptyBatchesAndBatchesAfterStopAreIgnored)
{
    start();
    dns().report({});
    drainDatabase();
    EXPECT_TRUE(published.isEmpty());

    service->stopDiscovery();
    EXPECT_FALSE(service->isRunning());
    // The sources stop in the same order in which they start.
    EXPECT_EQ(events, (QStringList {"dns.stop", "gateway.stop", "hotspot.stop", "cloud.stop"}));
    dns().report({found(QStringLiteral("LATE"))});
    drainDatabase();
    EXPECT_TRUE(published.isEmpty());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(DeviceDiscoveryServiceTest, AFailedSaveDropsTheRestOfItsBatchOnly)
{
    // The trigger makes the database refuse one id in the middle of a batch. A1 is already stored
    // by then and stays, C3 is never reached, and the batch is not published.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON devices WHEN NEW.device_id = 'BAD' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    start();
    dns().report({found(QStringLiteral("A1")), found(QStringLiteral("BAD")), found(QStringLiteral("C3"))});
    // No publication follows a failed save, so the log line is the signal to wait for.
    ASSERT_TRUE(waitUntil([] { return logged(LogLevel::error, QStringLiteral("Discovered devices not saved: ")); }));
    drainDatabase();
    EXPECT_TRUE(published.isEmpty());
    EXPECT_EQ(rows().keys(), QStringList {QStringLiteral("A1")});

    // The same source can save again. The two devices are A1, kept from the broken batch, and C3,
    // which now gets through.
    EXPECT_EQ(idsOf(merge(dns(), {found(QStringLiteral("C3"))})).size(), 2);
}

TEST_F(DeviceDiscoveryServiceTest, AConnectivityChangeRestartsTheLocalSourcesAndTheHotspotScanOnly)
{
    start();
    watcher.set({ConnectivityKind::ethernet});
    // Two local sources and the hotspot scan give three stops and three starts. The extra turn of
    // the event loop below lets a seventh call appear before the exact comparison.
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 6; }));
    testsupport::spinEventLoop();
    EXPECT_EQ(events,
        (QStringList {"dns.stop", "gateway.stop", "dns.start", "gateway.start", "hotspot.stop", "hotspot.start"}));
    EXPECT_TRUE(logLines(LogLevel::debug).contains(QStringLiteral("网络状态变化: [ethernet]")));

    // A source that fails to start again is logged under the restart.
    events.clear();
    // A failed start is still recorded, so six calls arrive again. The log names the local sources
    // as one group here, not the single source as at the first start.
    gateway().failStart = true;
    watcher.set({ConnectivityKind::wifi});
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 6; }));
    EXPECT_TRUE(logLines(LogLevel::debug)
                    .contains(QStringLiteral("重启 LocalNetwork 失败: no network interface to search on")));
    EXPECT_FALSE(events.contains(QStringLiteral("cloud.stop")) || events.contains(QStringLiteral("cloud.start")));

    // Once stopped, changes restart nothing.
    service->stopDiscovery();
    events.clear();
    watcher.set({ConnectivityKind::none});
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(DeviceDiscoveryServiceTest, AStopWhileStartingWins)
{
    // The start is left pending while the stop runs. When it resumes it must notice the stop and
    // start nothing, so the record holds four stops and no start.
    auto starting = service->startDiscovery(); // waits for the saved list first
    service->stopDiscovery();
    runTask(std::move(starting));
    EXPECT_EQ(events, (QStringList {"dns.stop", "gateway.stop", "hotspot.stop", "cloud.stop"}));
    EXPECT_FALSE(service->isRunning());
    watcher.set({ConnectivityKind::ethernet});
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    // Still four calls: the interrupted start must not leave the service reacting to connectivity
    // changes.
    EXPECT_EQ(events.size(), 4);
}

TEST_F(DeviceDiscoveryServiceTest, ThePlatformSourcePausesAndResumesOnlyWhileRunning)
{
    // Before discovery runs, a resume is ignored; otherwise the platform source would be active
    // while the service itself is stopped.
    runTask(service->resumeCloudPlatform());
    EXPECT_TRUE(events.isEmpty());

    start();
    runTask(service->pauseCloudPlatform());
    EXPECT_FALSE(cloud().started);
    runTask(service->resumeCloudPlatform());
    EXPECT_TRUE(cloud().started);
    EXPECT_EQ(events, (QStringList {"cloud.stop", "cloud.start"}));
}

TEST_F(DeviceDiscoveryServiceTest, EditsOfTheListPagePublishAfterSaving)
{
    // The flag after the name says whether to replace a saved name. Discovery was never started
    // here, so edits publish without it.
    runTask(service->saveDeviceAndUpdate(
        QStringLiteral("M1"), QStringLiteral("M1(manual)"), true, QStringLiteral("127.0.0.7")));
    ASSERT_EQ(published.size(), 1);
    SavedRow m1 = rows()[QStringLiteral("M1")];
    EXPECT_EQ(m1.name, QStringLiteral("M1(manual)"));
    EXPECT_EQ(m1.ipAddress, QStringLiteral("127.0.0.7"));
    EXPECT_EQ(m1.port, 9999);

    // Saving by hand again replaces the name only when asked to.
    runTask(service->saveDeviceAndUpdate(QStringLiteral("M1"), QStringLiteral("Other"), false));
    EXPECT_EQ(rows()[QStringLiteral("M1")].name, QStringLiteral("M1(manual)"));
    runTask(service->updateDeviceName(QStringLiteral("M1"), QStringLiteral("Renamed")));
    EXPECT_EQ(published.last()[0].name, QStringLiteral("Renamed"));

    // The id is taken as given, so one that cannot name a folder is refused.
    EXPECT_THROW(runTask(service->saveDeviceAndUpdate(QStringLiteral("a:b"), QStringLiteral("x"), true)),
        UnsafePathComponentError);
    runTask(service->removeDevice(QStringLiteral("M1")));
    EXPECT_TRUE(published.last().isEmpty());
    // Two saves, one rename and one removal make four; the refused save published nothing.
    EXPECT_EQ(published.size(), 4);
}

TEST_F(DeviceDiscoveryServiceTest, AnUnreadableTableIsLoggedAndPublishesNothing)
{
    // SQLite keeps text that is not a number even in an integer column, so the row goes in and the
    // trouble appears on reading. The load then publishes no list at all, not even a partial one.
    exec(QStringLiteral("INSERT INTO devices (device_id, name, port, last_seen_time) VALUES ('P1', 'p', 'abc', 1)"));
    runTask(service->loadSavedDevices());
    EXPECT_TRUE(published.isEmpty());
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("加载保存的设备失败: ")));
}

TEST_F(DeviceDiscoveryServiceTest, DisposeStopsAndDisposesTheSourcesAndEndsPublishing)
{
    start();
    service->dispose();
    // All sources are stopped before the first is disposed.
    EXPECT_EQ(events,
        (QStringList {"dns.stop", "gateway.stop", "hotspot.stop", "cloud.stop", "dns.dispose", "gateway.dispose",
            "hotspot.dispose", "cloud.dispose"}));
    runTask(service->loadSavedDevices());
    EXPECT_TRUE(published.isEmpty());
    // Disposal is final: a later start does not bring the service back to running.
    runTask(service->startDiscovery());
    EXPECT_FALSE(service->isRunning());
}

TEST(DeviceDiscoveryServiceSources, TheChosenSourcesAreBuilt)
{
    // The login is needed as an argument for building the sources. Nothing is started in this
    // test, so the address is only a placeholder on the local machine.
    brenmor_client::TbClientService login(
        std::make_shared<brenmor_client::TokenStorage>(std::make_shared<brenmor_client::MemorySecretStore>()),
        brenmor_client::TbClientServiceOptions {QStringLiteral("http://127.0.0.1:9"), {}});
    FakeConnectivityWatcher watcher;
    // The second option brings both local sources together, the first the platform source. A
    // source that was not chosen is a null pointer, which the service accepts.
    DeviceDiscoveryService defaults(systemDiscoverySources(DeviceDiscoveryOptions {false, true, false}, login), watcher,
        DatabaseWorker::instance());
    EXPECT_TRUE(defaults.mdnsLookup() && defaults.httpConnect());
    EXPECT_FALSE(defaults.wifiHotspot() || defaults.cloudPlatform());
    const DiscoverySources platformOnly = systemDiscoverySources(DeviceDiscoveryOptions {true, false, false}, login);
    EXPECT_TRUE(platformOnly.cloudPlatform);
    EXPECT_FALSE(platformOnly.mdnsLookup || platformOnly.httpConnect || platformOnly.wifiHotspot);
}

} // namespace
