// The device page's stack against the simulated device: its start (address, cached and
// fresh data after the first connection check), its clock check and its closing order.
#include "device_home_fixture.h"
#include "support/log_lines.h"

#include "state/measurement_chart_bloc.h"
#include "state/target_bloc.h"
#include "state/web_socket_bloc.h"
#include "state/wy_device_bloc.h"
#include "storage/envstatus_repository.h"
#include "storage/telemetry_repository.h"
#include "ui/device_home/device_session.h"

#include <nlohmann/json.hpp>

#include <QSignalSpy>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

namespace {

// Runs a DeviceSession without its page and judges it by its signals, its state holders and the
// requests the simulated device has recorded. This helper counts those requests by method, which
// shows both what was asked and how often. The order of steps is the main subject: link check
// before fresh data, holders closed before the sync stops, and a close that can overtake the
// start. Tasks begin running when they are called, so a test can hold one unfinished, act in
// between, and finish it later with runTask.
int countOf(const QList<devicesim::DeviceSimRequest>& requests, const QString& method)
{
    return static_cast<int>(
        std::count_if(requests.cbegin(), requests.cend(), [&](const auto& r) { return r.rpcMethod == method; }));
}

} // namespace

class DeviceSessionTest : public DeviceHomeTest { };

TEST_F(DeviceSessionTest, FreshTargetsAndAttributesAreAskedForOnceTheFirstCheckHasChosenALink)
{
    // Never saved: the page opens at the gateway address (the simulated device here).
    device->faults().delay = 150ms; // the manager's first check is still running when the page asks
    DeviceSession session(deviceId(), config());
    QSignalSpy initialized(&session, &DeviceSession::initialized);
    runTask(session.initializeDevice());
    EXPECT_EQ(initialized.count(), 1);
    EXPECT_TRUE(session.isReady());
    EXPECT_EQ(session.address(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(session.port(), device->port());
    // The check has set the device's address: the fresh requests went to the device.
    EXPECT_EQ(api.baseUrl(), device->baseUrl());
    ASSERT_TRUE(waitUntil([&] { return !session.targets()->state().targets.isEmpty(); }));
    // One of the two is the link check's own request, the other asks for the fresh attributes.
    ASSERT_TRUE(waitUntil([&] { return countOf(device->requests(), QStringLiteral("getAttribute")) >= 2; }));
    const auto& requests = device->requests();
    const auto firstTargets = std::find_if(
        requests.cbegin(), requests.cend(), [](const auto& r) { return r.rpcMethod == QLatin1String("getTargets"); });
    ASSERT_NE(firstTargets, requests.cend());
    // Cuts the recorded requests just before the first getTargets. More than one getAttribute in
    // that part would mean that fresh attributes were asked for ahead of the targets; none would
    // mean that no check had run.
    EXPECT_EQ(countOf(QList(requests.cbegin(), firstTargets), QStringLiteral("getAttribute")), 1)
        << "only the manager's own check came before the fresh requests";
    ASSERT_TRUE(session.attributes()->state().deviceAttribute);
    EXPECT_EQ(session.attributes()->state().deviceAttribute->wyID, deviceId());
}

TEST_F(DeviceSessionTest, ClosingDisposesTheStackInOrderThenStopsTheSyncAndClosesTheHistoryDatabases)
{
    saveDevice();
    auto cfg = std::const_pointer_cast<DeviceHomeConfig>(config());
    DeviceSession session(deviceId(), cfg);
    runTask(session.initializeDevice());
    ASSERT_TRUE(session.isReady());
    // Both history files are open, as after a history query and an environment push.
    runTask(DatabaseWorker::instance().run([id = deviceId()](DatabaseRegistry& r) {
        r.open(TelemetryRepository::spec(id));
        r.open(EnvstatusRepository::spec(id));
    }));
    QList<bool> closedAtSyncStop;
    // Replaces the callback in the configuration the session shares and notes, at the moment it is
    // called, which holders are closed. Looking only after close() could not tell whether they
    // were closed before or after the sync stop.
    cfg->sendSyncStop = [&] {
        ++syncStops;
        closedAtSyncStop = {session.connection()->isClosed(), session.chart()->isClosed(),
            session.targets()->isClosed(), session.attributes()->isClosed()};
    };
    session.close();
    EXPECT_EQ(syncStops, 1);
    EXPECT_EQ(closedAtSyncStop, (QList<bool> {true, true, true, true}));
    // Asks the worker that opened the files, so the answer reflects its own registry after the
    // close.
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
    DeviceSession session(deviceId(), config());
    QSignalSpy initialized(&session, &DeviceSession::initialized);
    // The start has begun but is not finished, as no event loop has turned yet; close() therefore
    // falls into the middle of it. When the start resumes it must notice this and create no
    // holders.
    QCoro::Task<> start = session.initializeDevice();
    session.close();
    runTask(std::move(start));
    EXPECT_EQ(session.attributes(), nullptr);
    EXPECT_EQ(session.connection(), nullptr);
    EXPECT_EQ(initialized.count(), 0);
    // The sync is stopped even though no stack was ever built.
    EXPECT_EQ(syncStops, 1);
    spinEventLoop(100ms);
    EXPECT_EQ(device->requests().size(), 0) << "nothing asked the device";
}

// The limit is 120,000 ms in either direction and still counts as good: one request and no
// warning. At 120,001 ms each of three requests brings a warning, and then the check ends.
TEST_F(DeviceSessionTest, ClockCheckStopsForGoodOnceTheClockIsGoodAndWarnsAtMostThreeTimes)
{
    const qint64 fixedNow = 1'750'000'000'000;
    // Both clocks stand still at the same moment, so the measured difference is exactly the
    // configured drift; a running clock could push the 120,000 case over the limit.
    now = [fixedNow] { return fixedNow; };
    device->device().setNowFunction([fixedNow] { return fixedNow; });
    saveDevice();
    struct Case {
        qint64 drift;
        int warnings;
        int requests;
    };
    for (const Case c : {Case {120'000, 0, 1}, Case {-120'000, 0, 1}, Case {120'001, 3, 3}}) {
        device->device().setClockDriftMs(c.drift);
        device->clearRequests();
        DeviceSession session(deviceId(), config());
        QSignalSpy warnings(&session, &DeviceSession::clockDriftTooLarge);
        // Left unfinished on purpose, so that the clock check is called while the start is still
        // under way.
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
    DeviceSession session(deviceId(), config());
    runTask(session.initializeDevice());
    // Only the clock request fails, and only from here on, so the session has started normally.
    device->faults().onlyMethods = {QStringLiteral("getSysTime")};
    device->faults().httpStatus = 500;
    QSignalSpy warnings(&session, &DeviceSession::clockDriftTooLarge);
    QCoro::Task<> check = session.deviceTimeCheck();
    // Five attempts are more than the three warnings allowed, which shows that failed reads do not
    // use up that allowance.
    ASSERT_TRUE(waitUntil([&] { return countOf(device->requests(), QStringLiteral("getSysTime")) >= 5; }));
    EXPECT_EQ(warnings.count(), 0);
    EXPECT_TRUE(testsupport::logged(LogLevel::debug, QStringLiteral("检查设备时间失败: ")));
    // The check goes on while the clock cannot be read. Closing the session ends it, so this has
    // to come before waiting for the task.
    session.close();
    runTask(std::move(check));
}
