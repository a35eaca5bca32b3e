// The device page's stack against the simulated device: where it connects, its start
// (cached and fresh data after the first connection check), its clock check, its
// closing order and the page's one picture store.
#include "state_test_fixture.h"

#include "core/folders.h"
#include "state/device_session.h"
#include "state/measurement_chart_bloc.h"
#include "state/target_bloc.h"
#include "state/web_socket_bloc.h"
#include "state/wy_device_bloc.h"
#include "storage/envstatus_repository.h"
#include "storage/telemetry_repository.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

namespace {

// A function pointer under a short name, called below as countOf(requests, method).
const auto countOf = &testsupport::rpcCount;

// Accepts what starts like a JPEG file (the state holders decode no pictures).
QVariant jpegBytes(const QByteArray& bytes)
{
    // FF D8 is the marker every JPEG file begins with. Anything else gives an invalid QVariant.
    return bytes.startsWith("\xFF\xD8") ? QVariant(bytes) : QVariant();
}

} // namespace

// With no device, or a device without an address, both host and port come from the gateway entry
// of OutsideAddresses. A saved address wins as soon as it is there.
TEST(DeviceSessionRulesTest, AddressIsTheSavedOneElseTheGateway)
{
    // The addresses are shared by the whole process, so the old ones are put back at the end. The
    // checks in between are EXPECT, not ASSERT, so a failing one does not skip that step.
    const OutsideAddresses before = OutsideAddresses::current();
    OutsideAddresses loopback;
    loopback.deviceGatewayHost = QStringLiteral("127.0.0.1");
    loopback.deviceGatewayPort = 4567;
    OutsideAddresses::setCurrent(loopback);
    EXPECT_EQ(deviceAddressOf(std::nullopt), std::make_pair(QStringLiteral("127.0.0.1"), 4567));
    Device saved;
    EXPECT_EQ(deviceAddressOf(saved), std::make_pair(QStringLiteral("127.0.0.1"), 4567)) << "no address saved";
    saved.ipAddress = QStringLiteral("127.0.0.23");
    saved.port = 8080;
    EXPECT_EQ(deviceAddressOf(saved), std::make_pair(QStringLiteral("127.0.0.23"), 8080));
    // TCP ports end at 65535, so 70000 is refused and the gateway's 4567 takes its place.
    saved.port = 70000;
    EXPECT_EQ(deviceAddressOf(saved).second, 4567) << "a port that cannot be one";
    OutsideAddresses::setCurrent(before);
}

// The limit itself still counts as good: 120'000 ms passes and 120'001 ms fails, in both
// directions.
TEST(DeviceSessionRulesTest, ClockIsGoodWithinTwoMinutesEitherWay)
{
    const qint64 now = 1'700'000'000'000;
    struct Case {
        qint64 drift;
        bool good;
    };
    // The last case makes the device's time now - now = 0, a clock standing at the epoch.
    for (const Case c : {Case {0, true}, Case {120'000, true}, Case {-120'000, true}, Case {120'001, false},
             Case {-120'001, false}, Case {-now, false}}) {
        EXPECT_EQ(clockDriftAcceptable(now + c.drift, now), c.good) << c.drift;
    }
}

// Adds to the base fixture a gateway that leads to the simulator, plus a clock and a sync stop
// that each test can shape. Sessions are built in the test bodies from options().
class DeviceSessionTest : public StateTest {
protected:
    void SetUp() override
    {
        // The base class must come first: it starts the simulator whose port is read below.
        StateTest::SetUp();
        // The gateway is the simulated device: a page opened without a saved address
        // reaches it there.
        OutsideAddresses loopback = OutsideAddresses::current();
        loopback.deviceGatewayPort = device->port();
        OutsideAddresses::setCurrent(loopback);
    }

    void TearDown() override
    {
        // Work still queued on the event loop gets 20 ms to run while the simulator and the
        // databases exist; the base class then takes both away.
        spinEventLoop(20ms);
        StateTest::TearDown();
    }

    // Short waits, the test's clock and a counted sync stop.
    DeviceSession::Options options()
    {
        DeviceSession::Options o = shortSessionWaits();
        o.clockCheckPoll = 20ms;
        o.clockCheckRetry = 60ms;
        // The clock is copied here, so a test that needs its own must set it before calling
        // options(). onSyncStop is looked up through the fixture at each stop and can be set
        // later.
        o.now = now;
        o.stopSync = [this] {
            ++syncStops;
            if (onSyncStop) {
                onSyncStop();
            }
        };
        o.decodePicture = jpegBytes;
        return o;
    }

    WyApiClient api;
    std::function<qint64()> now;
    int syncStops = 0;
    std::function<void()> onSyncStop;
};

// The delay of 150 ms per answer widens the gap between the manager's first check and the page's
// own requests, so requests sent too early would show up in the recorded order.
TEST_F(DeviceSessionTest, FreshTargetsAndAttributesAreAskedForOnceTheFirstCheckHasChosenALink)
{
    // Never saved: the page opens at the gateway address (the simulated device here).
    device->faults().delay = 150ms; // the manager's first check is still running when the page asks
    DeviceSession session(deviceId(), api, DatabaseWorker::instance(), options());
    QSignalSpy initialized(&session, &DeviceSession::initialized);
    runTask(session.initializeDevice());
    EXPECT_EQ(initialized.count(), 1);
    EXPECT_TRUE(session.isReady());
    EXPECT_EQ(session.address(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(session.port(), device->port());
    // The check has set the device's address: the fresh requests went to the device.
    EXPECT_EQ(api.baseUrl(), device->baseUrl());
    ASSERT_TRUE(waitUntil([&] { return !session.targets()->state().targets.isEmpty(); }));
    // One getAttribute belongs to the manager's check, the second is the page's fresh request.
    ASSERT_TRUE(waitUntil([&] { return countOf(device->requests(), QStringLiteral("getAttribute")) >= 2; }));
    const auto& requests = device->requests();
    const auto firstTargets = std::find_if(
        requests.cbegin(), requests.cend(), [](const auto& r) { return r.rpcMethod == QLatin1String("getTargets"); });
    ASSERT_NE(firstTargets, requests.cend());
    // Counts only what came before the first getTargets. The order getAttribute, getTargets,
    // getAttribute gives 1; targets asked for before the check would give 0.
    EXPECT_EQ(countOf(QList(requests.cbegin(), firstTargets), QStringLiteral("getAttribute")), 1)
        << "only the manager's own check came before the fresh requests";
    ASSERT_TRUE(session.attributes()->state().deviceAttribute);
    EXPECT_EQ(session.attributes()->state().deviceAttribute->wyID, deviceId());
}

TEST_F(DeviceSessionTest, ClosingDisposesTheStackInOrderThenStopsTheSyncAndClosesTheHistoryDatabases)
{
    saveDevice();
    DeviceSession session(deviceId(), api, DatabaseWorker::instance(), options());
    runTask(session.initializeDevice());
    ASSERT_TRUE(session.isReady());
    // Both history files are open, as after a history query and an environment push.
    runTask(DatabaseWorker::instance().run([id = deviceId()](DatabaseRegistry& r) {
        r.open(TelemetryRepository::spec(id));
        r.open(EnvstatusRepository::spec(id));
    }));
    // Filled inside the sync stop, so it holds the state of the four parts at that moment. Looking
    // after close() would not show which came first.
    QList<bool> closedAtSyncStop;
    onSyncStop = [&] {
        closedAtSyncStop = {session.connection()->isClosed(), session.chart()->isClosed(),
            session.targets()->isClosed(), session.attributes()->isClosed()};
    };
    session.close();
    EXPECT_EQ(syncStops, 1);
    EXPECT_EQ(closedAtSyncStop, (QList<bool> {true, true, true, true}));
    // The registry is handed to jobs on the database worker, so the question is put there. Both
    // files were opened above, so false here means they were closed since.
    const auto open = runTask(DatabaseWorker::instance().run([id = deviceId()](DatabaseRegistry& r) {
        return QList<bool> {r.isOpen(TelemetryRepository::spec(id).path), r.isOpen(EnvstatusRepository::spec(id).path)};
    }));
    EXPECT_EQ(open, (QList<bool> {false, false}));
    session.close();
    EXPECT_EQ(syncStops, 1) << "closed once";
}

TEST_F(DeviceSessionTest, ClosingWhileTheSavedDeviceIsReadCreatesNothingAndStillStopsTheSync)
{
    saveDevice();
    DeviceSession session(deviceId(), api, DatabaseWorker::instance(), options());
    QSignalSpy initialized(&session, &DeviceSession::initialized);
    // A QCoro task starts running at the call and returns at its first suspension, so the close()
    // below lands in the middle of the start.
    QCoro::Task<> start = session.initializeDevice();
    session.close();
    // The interrupted start must still come to an end; it then finds the session closed, creates
    // no state holders and does not emit initialized.
    runTask(std::move(start));
    EXPECT_EQ(session.attributes(), nullptr);
    EXPECT_EQ(session.connection(), nullptr);
    EXPECT_EQ(initialized.count(), 0);
    EXPECT_EQ(syncStops, 1);
    // Leaves time for a late request to reach the simulator before the count is read.
    spinEventLoop(100ms);
    EXPECT_EQ(device->requests().size(), 0) << "nothing asked the device";
}

TEST_F(DeviceSessionTest, ClockCheckStopsForGoodOnceTheClockIsGoodAndWarnsAtMostThreeTimes)
{
    const qint64 fixedNow = 1'750'000'000'000;
    // Both clocks stand still at the same value, so the drift is exactly the one set. With running
    // clocks, the time a request takes could push 120'000 over the limit.
    now = [fixedNow] { return fixedNow; };
    device->device().setNowFunction([fixedNow] { return fixedNow; });
    saveDevice();
    struct Case {
        qint64 drift;
        int warnings;
        int requests;
    };
    // A good clock ends the check after one request without a warning. At 120'001 ms each of three
    // requests brings a warning, and the check stops after the third.
    for (const Case c : {Case {120'000, 0, 1}, Case {-120'000, 0, 1}, Case {120'001, 3, 3}}) {
        device->device().setClockDriftMs(c.drift);
        // The simulator is shared by the three rounds, so each starts with an empty request list.
        device->clearRequests();
        DeviceSession session(deviceId(), api, DatabaseWorker::instance(), options());
        QSignalSpy warnings(&session, &DeviceSession::clockDriftTooLarge);
        QCoro::Task<> start = session.initializeDevice();
        runTask(session.deviceTimeCheck()); // waits for the start, ends by itself
        runTask(std::move(start));
        spinEventLoop(200ms); // the check has ended: no request follows
        EXPECT_EQ(warnings.count(), c.warnings) << c.drift;
        EXPECT_EQ(countOf(device->requests(), QStringLiteral("getSysTime")), c.requests) << c.drift;
    }
}

TEST_F(DeviceSessionTest, AClockThatCannotBeReadIsAskedAgainAndNeverCountsAsAWarning)
{
    saveDevice();
    DeviceSession session(deviceId(), api, DatabaseWorker::instance(), options());
    runTask(session.initializeDevice());
    // Set after the start, and for this method alone, so the session opens normally and only the
    // clock reading fails.
    device->faults().onlyMethods = {QStringLiteral("getSysTime")};
    device->faults().httpStatus = 500;
    QSignalSpy warnings(&session, &DeviceSession::clockDriftTooLarge);
    QCoro::Task<> check = session.deviceTimeCheck();
    // Five requests are more than the three at which a wrong clock ends the check, so failed
    // readings do not use up that limit.
    ASSERT_TRUE(waitUntil([&] { return countOf(device->requests(), QStringLiteral("getSysTime")) >= 5; }));
    EXPECT_EQ(warnings.count(), 0);
    EXPECT_TRUE(testsupport::logged(LogLevel::debug, QStringLiteral("检查设备时间失败: ")));
    // With no reading the check goes on asking; closing the session is what lets the task below
    // finish.
    session.close();
    runTask(std::move(check));
}

TEST_F(DeviceSessionTest, PushedPicturesAreWrittenOnceWhileShownAndAnnouncedToTheAttributes)
{
    saveDevice();
    DeviceSession session(deviceId(), api, DatabaseWorker::instance(), options());
    runTask(session.initializeDevice());
    // The picture arrives as a push, so the session must have a connection before one is asked
    // for.
    ASSERT_TRUE(waitUntil([&] { return session.connection()->getStatus() != WebsocketConnectStatus::disconnected; }));
    const QString folder = getCameraImagePath(deviceId(), 0);
    QList<StoredPicture> stored;
    QObject::connect(session.pictures(), &PictureStore::pictureStored,
        [&](const StoredPicture& picture) { stored.append(picture); });

    // No view shows pictures: a pushed one is not written.
    runTask(api.getLatestPicture(0));
    spinEventLoop(300ms);
    EXPECT_TRUE(stored.isEmpty());
    // The folder may be missing or present but empty; both mean nothing was written.
    EXPECT_FALSE(QDir(folder).exists() && !QDir(folder).isEmpty());

    // Two views share the store: the picture is written once, then announced.
    PictureStore::Viewer history(session.pictures());
    // Each Viewer marks a view as showing pictures for as long as it lives, and two at once must
    // not lead to two files.
    PictureStore::Viewer selector(session.pictures());
    runTask(api.getLatestPicture(0));
    ASSERT_TRUE(waitUntil([&] { return !stored.isEmpty(); }));
    // Waits on after the first announcement, so that a second one would be counted.
    spinEventLoop(200ms);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(QFileInfo(stored.first().path).isFile());
    // The key 0 is the number passed to getLatestPicture, and the value is the path the store
    // announced.
    EXPECT_EQ(session.attributes()->state().cameraPicture, (QMap<std::int64_t, QString> {{0, stored.first().path}}));
}
