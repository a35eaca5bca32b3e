// The timed-measurement flows against the simulated device and platform: loading and
// merging both copies, saving with the platform fallback, clearing, stopping and waking.
#include "measurement_fixture.h"

#include "support/log_lines.h"
#include "ui/measurement/logic/schedule_controller.h"

#include <QSignalSpy>

using namespace std::chrono_literals;
using testsupport::logged;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

namespace {

// Runs a ScheduleController's coroutine flows against simulated device and platform servers. A
// test sets faults or canned replies, creates the controller, runs a flow to its end with runTask,
// and then reads the editor, the notices, the log and the requests the servers received. Signing
// in decides whether the platform copy takes part in a load or a save. The notice spy belongs to
// the fixture and is replaced with each new controller, so noticesOf lists, in order, what the
// latest controller has said.
QList<ScheduleNotice> noticesOf(const QSignalSpy& spy)
{
    QList<ScheduleNotice> out;
    for (const QList<QVariant>& args : spy) {
        // Each spy entry is the argument list of one emission, and the notice is its first
        // argument.
        out << args.at(0).value<ScheduleNotice>();
    }
    return out;
}

} // namespace

// Tests hold the controller in a local variable, so it is destroyed before the fixture's api and
// service, which it uses through pointers.
class ScheduleFlowTest : public MeasurementTest {
protected:
    std::unique_ptr<ScheduleController> makeController(const QString& model = QStringLiteral("M4R"))
    {
        // The null parent leaves the unique_ptr as sole owner, so a test can destroy the
        // controller with reset() in the middle of a flow.
        auto controller = std::make_unique<ScheduleController>(
            model, ScheduleController::Links {&api, service.get(), now}, nullptr);
        // The spy is attached before a flow starts, so notices from the first load are caught.
        // Assigning it discards the previous controller's spy and its records.
        notices = std::make_unique<QSignalSpy>(controller.get(), &ScheduleController::notice);
        return controller;
    }

    // Loads; the load's result is in the controller.
    std::unique_ptr<ScheduleController> loaded(const QString& model = QStringLiteral("M4R"))
    {
        auto controller = makeController(model);
        // The load has ended when this returns, so any notice it gave is already in the spy before
        // the test starts its own flow.
        runTask(controller->loadSchedule());
        EXPECT_FALSE(controller->loading());
        return controller;
    }

    // A readable refusal: the device's schedule and status with code "500".
    void refuseSaves()
    {
        Json reply = Json {{"code", "500"}, {"msg", "error"}};
        // The schedule and status are taken when refuseSaves runs, so the reply holds what the
        // device had before the refused save.
        reply["data"]["schedule"] = device->device().schedule();
        reply["data"]["status"] = device->device().scheduleStatus();
        // The reply stays in place for later saves too; a test that saves twice needs just one
        // call.
        device->setReply(QStringLiteral("setMeasureSchedule"), reply);
    }

    // Null until makeController runs, so it must not be dereferenced before. It outlives the
    // controller, which lets a test count notices after the controller is gone.
    std::unique_ptr<QSignalSpy> notices;
};

TEST_F(ScheduleFlowTest, TheDevicesAnswerReplacesAPlatformCopyShownBeforeIt)
{
    signIn();
    device->faults().delay = 400ms;
    // Only the schedule read is slowed, so the platform's copy arrives first.
    device->faults().onlyMethods = {QStringLiteral("getMeasureSchedule")};
    auto controller = makeController();
    QList<ScheduleEditor> shown;
    // Copies the editor at each applied signal, because the device's answer later overwrites the
    // state that came from the platform.
    QObject::connect(controller.get(), &ScheduleController::applied, [&] { shown << controller->editor(); });
    // A QCoro task starts running when it is called, so the load is already under way here; the
    // handle is kept to wait for its end below.
    QCoro::Task<> load = controller->loadSchedule();
    // Loading ends with the first copy applied, well before the device's 400 ms have passed, so
    // the test can look at the state in between.
    ASSERT_TRUE(waitUntil([&] { return !controller->loading(); }));
    ASSERT_EQ(shown.size(), 1) << "the platform copy ends the loading";
    EXPECT_EQ(shown[0].intervalMinutes, QStringLiteral("10"));
    // The platform's copy brings no status, which is how these tests tell it from the device's
    // answer.
    EXPECT_EQ(shown[0].status, std::nullopt);
    runTask(std::move(load));
    // Exactly two applications: the platform's copy, then the device's schedule over it.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(controller->editor().status.has_value());
    EXPECT_EQ(controller->editor().measureMode, MeasureScheduleMode::roundRobin) << "the device's schedule";
    EXPECT_TRUE(noticesOf(*notices).isEmpty());
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("平台加载定时测量成功")));
}

TEST_F(ScheduleFlowTest, APlatformCopyArrivingAfterTheDeviceIsNotApplied)
{
    signIn();
    // The reverse of the test above: the platform's attribute read is held back so that the device
    // answers first.
    platform.delayNext(QStringLiteral("GET"),
        QStringLiteral("/api/plugins/telemetry/DEVICE/") + QString::fromLatin1(kEntityId)
            + QStringLiteral("/values/attributes/SHARED_SCOPE"),
        500);
    auto controller = loaded();
    ASSERT_TRUE(controller->editor().status.has_value());
    EXPECT_EQ(controller->editor().measureMode, MeasureScheduleMode::roundRobin);
    // 60 is the device's interval; had the platform's copy been applied over it, this would read
    // 10.
    EXPECT_EQ(controller->editor().intervalMinutes, QStringLiteral("60"));
}

TEST_F(ScheduleFlowTest, WhatShowsWhenTheDeviceCannotBeRead)
{
    device->faults().httpStatus = 500;
    // The fault is limited to the schedule read, so the failure comes from that one call.
    device->faults().onlyMethods = {QStringLiteral("getMeasureSchedule")};
    {
        // Signed out: the defaults, with a notice.
        auto controller = loaded();
        // Compares the schedule built from the editor, which covers its fields together instead of
        // one by one.
        EXPECT_EQ(controller->editor().build(false), defaultSchedule(false));
        EXPECT_EQ(noticesOf(*notices), QList<ScheduleNotice> {ScheduleNotice::loadFailedDefaults});
        EXPECT_TRUE(platform.requests().empty()) << "signed out: the platform is not asked";
        EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("rpc 加载定时测量失败: ")));
    }
    {
        // Signed in: the platform copy without a status, quietly.
        signIn();
        // This second controller gets a fresh spy, so the notice of the signed-out load does not
        // count below.
        auto controller = loaded();
        EXPECT_EQ(controller->editor().intervalMinutes, QStringLiteral("10"));
        EXPECT_EQ(controller->editor().status, std::nullopt);
        EXPECT_TRUE(noticesOf(*notices).isEmpty());
    }
}

TEST_F(ScheduleFlowTest, SavesTheEditedScheduleAndShowsWhatTheDeviceHolds)
{
    auto controller = loaded();
    controller->edit([](ScheduleEditor& e) {
        e.enabled = true;
        e.triggerType = MeasureScheduleTriggerType::times;
        // Typed without a leading zero on purpose: the device must receive "07:05".
        e.addFixedTime(QStringLiteral("7:05"));
        e.windowPreset = WindowPreset::night;
    });
    runTask(controller->saveSchedule());
    const QList<devicesim::DeviceSimRequest> sent = device->rpcRequests(QStringLiteral("setMeasureSchedule"));
    ASSERT_EQ(sent.size(), 1);
    const Json& schedule = sent[0].params["schedule"];
    EXPECT_EQ(schedule["trigger"]["times"], Json::parse(R"(["07:05"])"));
    // The night preset is sent as one window over midnight, with a stop earlier than its start,
    // and is not split in two.
    EXPECT_EQ(schedule["windows"], Json::parse(R"([{"start":"20:00","stop":"06:00"}])"));
    EXPECT_EQ(noticesOf(*notices), QList<ScheduleNotice> {ScheduleNotice::successful});
    EXPECT_TRUE(controller->editor().status->configured);
    EXPECT_FALSE(controller->busy());
}

TEST_F(ScheduleFlowTest, ARefusedSaveIsKeptOnThePlatformAndSaidSo)
{
    signIn();
    auto controller = loaded();
    // Kept for comparison, since the refused save's reply carries a status as well.
    const std::optional<MeasureScheduleStatus> statusBefore = controller->editor().status;
    controller->edit([](ScheduleEditor& e) { e.pollingInterval = QStringLiteral("42"); });
    refuseSaves();
    runTask(controller->saveSchedule());
    const auto writes = platformRequests("POST", QStringLiteral("/attributes/SHARED_SCOPE"));
    ASSERT_EQ(writes.size(), 1u);
    const Json written = writes[0].json();
    ASSERT_TRUE(written["measureSchedule"].is_object()) << "written as an object, not as text";
    // The editor holds the interval as the text "42"; the written schedule has it as a number,
    // under another name.
    EXPECT_EQ(written["measureSchedule"]["roundRobinInterval"], 42);
    // Not "successful": the device does not hold the schedule.
    EXPECT_EQ(noticesOf(*notices), QList<ScheduleNotice> {ScheduleNotice::keptOnCloud});
    // The reply also carries the device's schedule, which lacks this edit. It must not replace
    // what the user typed, or the editor would differ from the copy just written.
    EXPECT_EQ(controller->editor().pollingInterval, QStringLiteral("42"));
    EXPECT_EQ(controller->editor().status, statusBefore);
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("保存定时测量RPC失败: code=500, msg=error")));

    // The platform refusing too: "failed".
    platform.setRefuseAttributeWrites(true);
    // The device's refusal is still set, so this save fails on both sides.
    runTask(controller->saveSchedule());
    // The spy still holds keptOnCloud from the first save, hence last() and not a comparison of
    // the whole list.
    EXPECT_EQ(noticesOf(*notices).last(), ScheduleNotice::failed);
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("定时测量平台快照写入失败: rpcError=code=500")));
}

TEST_F(ScheduleFlowTest, ARefusedSaveWithoutThePlatformFails)
{
    auto controller = loaded();
    // There is no signIn here, so the refused save has no platform to fall back on.
    refuseSaves();
    runTask(controller->saveSchedule());
    EXPECT_EQ(noticesOf(*notices), QList<ScheduleNotice> {ScheduleNotice::failed});
    // The write is not even attempted, unlike the case above where the platform was asked and
    // refused.
    EXPECT_TRUE(platformRequests("POST", QStringLiteral("/attributes/SHARED_SCOPE")).empty());
    EXPECT_TRUE(logged(LogLevel::debug,
        QStringLiteral("定时测量RPC失败，平台快照未写入: rpcError=code=500, msg=error, tbDeviceUuid=")
            + QString::fromLatin1(kEntityId)));
}

TEST_F(ScheduleFlowTest, ACopyThatCouldNotBeReadIsNotWrittenOverFromTheDefaults)
{
    signIn();
    device->faults().httpStatus = 500;
    device->faults().onlyMethods = {QStringLiteral("getMeasureSchedule")};
    // With the device refusing saves as well, a save could only land on the platform, which is the
    // write this test forbids.
    refuseSaves();
    const QString copyPath = QStringLiteral("/api/plugins/telemetry/DEVICE/") + QString::fromLatin1(kEntityId)
        + QStringLiteral("/values/attributes/SHARED_SCOPE");
    // Three answers that arrive as a successful HTTP reply yet give no usable copy: not JSON, JSON
    // without content, and a number too large for a double.
    const struct {
        const char* name;
        QByteArray contentType;
        QByteArray body;
    } replies[] = {
        {"a proxy's HTML page", "text/html", "<html><body>Bad gateway</body></html>"},
        {"null", "application/json", "null"},
        {"a number out of range", "application/json", R"([{"key":"measureSchedule","value":1e999,"lastUpdateTs":1}])"},
    };
    for (const auto& r : replies) {
        SCOPED_TRACE(r.name);
        // Status 200 makes the body the reason for the failure, not the HTTP code.
        platformsim::SimResponse response = platformsim::SimResponse::raw(200, "OK", r.body);
        response.headers.append(qMakePair(QByteArray("Content-Type"), r.contentType));
        // Applies to the next matching read, so each round sets it anew, and after the loop the
        // platform answers normally again.
        platform.failNext(QStringLiteral("GET"), copyPath, response);
        auto controller = loaded();
        EXPECT_EQ(noticesOf(*notices), QList<ScheduleNotice> {ScheduleNotice::loadFailedDefaults});
        EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("读取平台定时测量快照失败: ")));
        // A user's change on top of the defaults does not make them a copy that was read.
        controller->edit([](ScheduleEditor& e) { e.enabled = true; });
        runTask(controller->saveSchedule());
        EXPECT_EQ(noticesOf(*notices).last(), ScheduleNotice::failed);
        // The editor holds defaults plus one edit. Writing that would replace a platform copy the
        // user never saw, so the save has to fail instead.
        EXPECT_TRUE(platformRequests("POST", QStringLiteral("/attributes/SHARED_SCOPE")).empty());
    }

    // A copy that reads: a refused save is kept on the platform as before.
    auto controller = loaded();
    EXPECT_TRUE(noticesOf(*notices).isEmpty());
    runTask(controller->saveSchedule());
    EXPECT_EQ(noticesOf(*notices), QList<ScheduleNotice> {ScheduleNotice::keptOnCloud});
    // Counted over the whole test: this one write is the last save's, and the three rounds added
    // none.
    EXPECT_EQ(platformRequests("POST", QStringLiteral("/attributes/SHARED_SCOPE")).size(), 1u);
}

TEST_F(ScheduleFlowTest, ReplyFormsOfTheDevice)
{
    signIn();
    // The flat form is read like the nested one.
    device->device().setFlatScheduleReplies(true);
    // The flat form was switched on before this load, so both the load and the first save get flat
    // replies.
    auto controller = loaded();
    EXPECT_TRUE(controller->editor().status.has_value());
    runTask(controller->saveSchedule());
    EXPECT_EQ(noticesOf(*notices).last(), ScheduleNotice::successful);

    // A nested reply whose code is a number does not read: the save falls back.
    Json numeric = Json::parse(R"({"code": 200, "msg": "success", "data": {}})");
    numeric["data"]["schedule"] = device->device().schedule();
    numeric["data"]["status"] = device->device().scheduleStatus();
    device->setReply(QStringLiteral("setMeasureSchedule"), numeric);
    runTask(controller->saveSchedule());
    EXPECT_EQ(noticesOf(*notices).last(), ScheduleNotice::keptOnCloud);
    // One write for two saves: the first succeeded on the device and left the platform alone, the
    // second fell back.
    EXPECT_EQ(platformRequests("POST", QStringLiteral("/attributes/SHARED_SCOPE")).size(), 1u);
}

TEST_F(ScheduleFlowTest, ClearTakesTheDevicesClearedSchedule)
{
    auto controller = loaded();
    // This edit is never sent. It shows that clearing takes over the device's answer and drops
    // local changes.
    controller->edit([](ScheduleEditor& e) { e.enabled = true; });
    runTask(controller->clearSchedule());
    EXPECT_FALSE(controller->editor().enabled);
    EXPECT_FALSE(controller->editor().status->configured);
    EXPECT_EQ(noticesOf(*notices), QList<ScheduleNotice> {ScheduleNotice::successful});
    device->faults().httpStatus = 500;
    runTask(controller->clearSchedule());
    // A failed clear ends in "failed", with no platform fallback such as a refused save has.
    EXPECT_EQ(noticesOf(*notices).last(), ScheduleNotice::failed);
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("清除定时测量失败: ")));
}

TEST_F(ScheduleFlowTest, StopSendsEveryCameraAtOnceThenReloads)
{
    auto controller = loaded(); // M4R: two cameras
    EXPECT_EQ(controller->phase(), SchedulePhase::measuring);
    // Drops the request made by the first load, so the count of one below can only be the reload
    // after stopping.
    device->clearRequests();
    device->faults().delay = 300ms;
    device->faults().onlyMethods = {QStringLiteral("wyStopMeasure")};
    runTask(controller->stopMeasurement());
    const QList<devicesim::DeviceSimRequest> stops = device->rpcRequests(QStringLiteral("wyStopMeasure"));
    ASSERT_EQ(stops.size(), 2);
    EXPECT_EQ(stops[0].params["cameraId"], 0);
    EXPECT_EQ(stops[1].params["cameraId"], 1);
    // Sent in turn, the second request would wait for the first reply and come at least 300 ms
    // later. A gap under 250 ms therefore shows that they overlapped.
    EXPECT_LT(std::abs(stops[1].receivedAtMs - stops[0].receivedAtMs), 250) << "sent together, not in turn";
    EXPECT_EQ(noticesOf(*notices), QList<ScheduleNotice> {ScheduleNotice::successful});
    EXPECT_EQ(device->rpcRequests(QStringLiteral("getMeasureSchedule")).size(), 1) << "reloaded";
    EXPECT_EQ(controller->phase(), SchedulePhase::planned) << "the device's schedule is on";
    EXPECT_FALSE(controller->busy());

    // A refused camera: "failed" after both ended, and still a reload.
    device->faults().delay = 0ms;
    // onlyMethods still names wyStopMeasure, so the refusal hits the stops while the reload gets
    // through.
    device->faults().refusalCode = QStringLiteral("500");
    device->clearRequests();
    runTask(controller->stopMeasurement());
    // The refusal of one camera does not keep the other from being asked.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wyStopMeasure")).size(), 2);
    EXPECT_EQ(noticesOf(*notices).last(), ScheduleNotice::failed);
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("停止测量失败: cameraId=0, message=simulated failure")));
    EXPECT_EQ(device->rpcRequests(QStringLiteral("getMeasureSchedule")).size(), 1);
}

TEST_F(ScheduleFlowTest, WakeSaysWhetherTheDeviceWoke)
{
    auto controller = loaded(QStringLiteral("NOPE"));
    runTask(controller->wakeDevice());
    // Three outcomes in a row: the device wakes, it answers with a refusal, and the HTTP call
    // itself fails. The last two give the same notice.
    device->device().setWakeRefused(true);
    runTask(controller->wakeDevice());
    device->faults().httpStatus = 500;
    runTask(controller->wakeDevice());
    EXPECT_EQ(noticesOf(*notices),
        (QList<ScheduleNotice> {ScheduleNotice::successful, ScheduleNotice::failed, ScheduleNotice::failed}));
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("唤醒设备失败: ")));
}

TEST_F(ScheduleFlowTest, BusyKeepsFlowsApartAndAClosedPanelTakesNoReply)
{
    auto controller = loaded();
    // No method filter is set, so the delay covers the save and leaves time to start other flows
    // while it waits.
    device->faults().delay = 300ms;
    QCoro::Task<> save = controller->saveSchedule();
    // Busy is set before the call first suspends, so there is no gap in which a second flow could
    // slip in.
    EXPECT_TRUE(controller->busy());
    runTask(controller->wakeDevice()); // ignored while busy
    runTask(controller->clearSchedule());
    runTask(std::move(save));
    // The ignored flows are dropped, not queued: nothing was sent even after the save had ended.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wake")).size(), 0);
    EXPECT_EQ(device->rpcRequests(QStringLiteral("clearMeasureSchedule")).size(), 0);

    // Closed while a save is on its way: nothing is applied and nothing is said.
    const qsizetype before = notices->size();
    QCoro::Task<> late = controller->saveSchedule();
    // Destroys the controller while the save waits for its reply; a continuation that touched it
    // afterwards would use freed memory.
    controller.reset();
    // Twice the 300 ms delay, so the reply has had time to arrive before the notices are counted.
    spinEventLoop(600ms);
    EXPECT_EQ(notices->size(), before);
}

TEST_F(ScheduleFlowTest, SleepTelemetryFromThePlatformMakesThePhaseSleeping)
{
    // Measuring ranks above sleeping, so the device must not report it or the phase would never
    // become sleeping.
    device->setStatus(QStringLiteral("2")); // not measuring
    platform.store().addTimeseries(
        QStringLiteral("DEVICE"), QString::fromLatin1(kEntityId), "measureSleep", Json("1"), 1735689700000);
    // The clock is replaced before the controllers are created, and returns milliseconds since the
    // epoch.
    now = [] { return 1735687000LL * 1000; }; // between the fixture's sleepTs and wakeTs
    {
        auto controller = loaded();
        EXPECT_NE(controller->phase(), SchedulePhase::sleeping) << "signed out: no telemetry";
    }
    signIn();
    auto controller = loaded();
    // The telemetry may come in after the load has ended, so the test waits for it instead of
    // reading it at once.
    ASSERT_TRUE(waitUntil([&] { return controller->sleepTelemetry().has_value(); }));
    EXPECT_EQ(controller->phase(), SchedulePhase::sleeping);
    EXPECT_EQ(controller->sleepTelemetry()->nextMeasureTs, 1735693200000);
    const auto reads = platformRequests("GET", QStringLiteral("/values/timeseries"));
    // One read in total: the signed-out load made none, and the signed-in one asks for the four
    // keys in a single request.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].queryValue(QStringLiteral("keys")), QStringLiteral("measureSleep,sleepTs,wakeTs,nextMeasureTs"));
}
