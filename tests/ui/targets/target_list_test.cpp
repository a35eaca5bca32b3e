// The fixed models' target list: which targets a camera lists, the initialisation
// status and last-initialisation forms, the state button, and the 15-second check of
// an initialisation against the simulated device.
#include "state/state_test_fixture.h"

#include "app/l10n/app_localizer.h"
#include "state/device_session.h"
#include "state/target_bloc.h"
#include "ui/targets/logic/target_list_rules.h"
#include "ui/targets/logic/target_list_view_model.h"

using namespace std::chrono_literals;
using namespace targetlist;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

namespace {

// Sets these three fields and leaves the others at their defaults. With no `refPoint`, such a
// target counts as never initialised until a test gives it one.
Target target(const QString& id, std::int64_t camera, const QString& model = QStringLiteral("RA4"))
{
    Target t;
    t.targetId = id;
    t.cameraId = camera;
    t.targetModel = model;
    return t;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as which targets
// were chosen.
QStringList ids(const QList<Target>& targets)
{
    QStringList out;
    for (const Target& t : targets)
        out << t.targetId;
    return out;
}

} // namespace

TEST(TargetListRulesTest, ListsTheCamerasTargetsMatchingTheSearchByIdOrder)
{
    // The input is out of order on purpose. T1 sits on the other camera, so the search "T1" on
    // camera 0 must give T10 alone, and T03 has its model in small letters, so "RA" must pass it
    // by.
    const QList<Target> all = {target("T10", 0, "RA4"), target("T2", 0, "XB9"), target("a1", 0, "RA4"),
        target("T1", 1, "RA4"), target("T03", 0, "ra4")};
    struct Case {
        std::int64_t camera;
        QString search;
        QStringList expected;
    };
    // Ids compare as text, not as numbers: T10 comes before T2 because '1' sorts before '2'. A
    // search may match the id or the model, and a camera without targets or a search without hits
    // gives an empty list.
    const std::vector<Case> cases = {
        {0, "", {"T03", "T10", "T2", "a1"}}, // code-unit order: digits and capitals before small letters
        {0, "RA", {"T10", "a1"}}, // the model holds it; case-sensitive
        {0, "T1", {"T10"}},
        {1, "", {"T1"}},
        {2, "", {}},
        {0, "zz", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(listed(all, c.camera, c.search)), c.expected) << c.camera << " " << c.search.toStdString();
}

TEST(TargetListRulesTest, InitialisationStatusFollowsTheStateInOrder)
{
    // One `now` serves both the start times and the check, so the ages in the table are exact
    // however slowly the test runs.
    const QDateTime now = QDateTime::currentDateTime();
    Target plain = target("A", 0);
    Target inited = target("A", 0);
    // A default position is enough: that `refPoint` is set is what tells `initialized` from
    // `none`, not its coordinates.
    inited.refPoint = PixelPosition {};
    struct Case {
        const char* name;
        Target t;
        std::optional<qint64> startedMsAgo;
        bool error;
        bool thisTime;
        InitStatus expected;
    };
    // The order of precedence shows in the pairs. A start 1 s ago hides an error, at 16 s the same
    // error gives `failed`, and at 16 s without one the start no longer counts and the target
    // falls back to `none`.
    const std::vector<Case> cases = {
        {"just requested", plain, 1000, true, false, InitStatus::initializing},
        {"requested 16 s ago, with an error", plain, 16000, true, false, InitStatus::failed},
        {"requested 16 s ago", plain, 16000, false, false, InitStatus::none},
        {"failed", inited, std::nullopt, true, false, InitStatus::failed},
        {"succeeded this time", inited, std::nullopt, false, true, InitStatus::succeeded},
        {"initialised before", inited, std::nullopt, false, false, InitStatus::initialized},
        {"never", plain, std::nullopt, false, false, InitStatus::none},
    };
    for (const Case& c : cases) {
        TargetState state;
        // A case without a start time leaves the map without an entry, which differs from an entry
        // that has grown too old.
        if (c.startedMsAgo)
            state.initializingTargets.insert("A", now.addMSecs(-*c.startedMsAgo));
        if (c.error)
            state.initializationErrors.insert("A", "x");
        if (c.thisTime)
            state.initializedTargets.insert("A");
        EXPECT_EQ(initStatus(state, c.t, now), c.expected) << c.name;
    }
}

TEST(TargetListRulesTest, LastInitialisationCountsOneMoreThanWholeUnits)
{
    using Unit = LastInit::Unit;
    // A fixed time in milliseconds; `lastInit` is given both times, so the real clock plays no
    // part.
    const std::int64_t now = 1'800'000'000'000;
    struct Case {
        std::int64_t elapsed;
        Unit unit;
        std::int64_t n;
    };
    // 30 s is 0 whole minutes, so 1; 3,599 s is 59 whole minutes, so 60; one second more is a
    // whole hour, so 2 hours. A month is 30 days: one millisecond short of it is 29 whole days, so
    // 30 days, and the full 30 days give 2 months. A time 59 s in the future still reads as 1
    // minute, but 61 s is a system time error with count 0.
    const std::vector<Case> cases = {
        {30'000, Unit::minutes, 1},
        {3'599'000, Unit::minutes, 60},
        {3'600'000, Unit::hours, 2},
        {86'400'000, Unit::days, 2},
        {2'591'999'999, Unit::days, 30},
        {2'592'000'000, Unit::months, 2},
        {-59'000, Unit::minutes, 1},
        {-61'000, Unit::systemTimeError, 0},
    };
    for (const Case& c : cases) {
        // A negative `elapsed` puts the initialisation after `now`.
        const LastInit last = lastInit(now, now - c.elapsed);
        EXPECT_EQ(last.unit, c.unit) << c.elapsed;
        EXPECT_EQ(last.count, c.n) << c.elapsed;
    }
    // Every language says how long ago ("34 months ago", never "within 34 months").
    const struct {
        Language language;
        LastInit last;
        const char* text;
    } texts[] = {
        {Language::en_US, {Unit::hours, 2}, "Last initialization: 2 hours ago"},
        {Language::ru_RU, {Unit::months, 34}, "Последняя инициализация: 34 мес. назад"},
        {Language::zh_CN, {Unit::minutes, 1}, "上次初始化: 1分钟前"},
        {Language::zh_CN, {Unit::hours, 5}, "上次初始化: 5小时前"},
        {Language::zh_CN, {Unit::days, 3}, "上次初始化: 3天前"},
        {Language::zh_CN, {Unit::months, 34}, "上次初始化: 34个月前"},
        {Language::zh_HK, {Unit::minutes, 1}, "上次初始化: 1分鐘前"},
        {Language::zh_HK, {Unit::hours, 5}, "上次初始化: 5小時前"},
        {Language::zh_HK, {Unit::days, 3}, "上次初始化: 3天前"},
        {Language::zh_HK, {Unit::months, 34}, "上次初始化: 34個月前"},
    };
    for (const auto& t : texts) {
        // The language belongs to the one shared localizer, so it must be set before each text is
        // built.
        AppLocalizer::instance().setLanguage(t.language);
        EXPECT_EQ(lastInitText(t.last), QString::fromUtf8(t.text));
    }
    // The choice would otherwise outlast this test; the timeout test below compares a Chinese
    // message.
    AppLocalizer::instance().setLanguage(Language::zh_CN);
}

TEST(TargetListRulesTest, StateButtonFollowsTheDeviceThenCalibrationMode)
{
    // Measuring and testing win even with calibration mode on. The mode decides once the device is
    // idle, and an initialising device outside the mode still offers the plain test.
    EXPECT_EQ(stateButton(WyDeviceStatus::measuring, true), StateButton::stopMeasuring);
    EXPECT_EQ(stateButton(WyDeviceStatus::testing, true), StateButton::stopTesting);
    EXPECT_EQ(stateButton(WyDeviceStatus::idle, true), StateButton::calibrationTesting);
    EXPECT_EQ(stateButton(WyDeviceStatus::initializing, false), StateButton::test);
}

// Gives each test a session whose target list is already loaded from the simulated device, so the
// view model can be driven through the session's target state.
class TargetListViewModelTest : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        session = openSession(api, shortSessionWaits());
        runTask(session->targets()->requestTargets());
        // `firstId()` takes the first element without looking, so the list must not be empty. A
        // fatal failure here keeps the test body from running.
        ASSERT_FALSE(session->targets()->state().targets.isEmpty());
    }

    void TearDown() override
    {
        // The session goes first, then the event loop turns briefly so that work it left queued
        // runs before the base fixture is taken down.
        session.reset();
        spinEventLoop(20ms);
        StateTest::TearDown();
    }

    QString firstId() const { return session->targets()->state().targets.first().targetId; }

    // Declared before `session`, so it is destroyed after it: members go in reverse order.
    WyApiClient api;
    std::unique_ptr<DeviceSession> session;
};

TEST_F(TargetListViewModelTest, AMissingResultFailsAtTheCheckUnlessTheDeviceInitialisedSinceTheRequest)
{
    // The result never arrives; the device's clock is a minute behind, so the target's
    // initTs does not pass the request time.
    device->device().setRefPointResultDelayMs(-1);
    device->device().setClockDriftMs(-60000);
    // The first duration is the delay of the check, 300 ms in place of the usual 15 seconds.
    TargetListViewModel model(*session->targets(), api, {300ms, 100ms});
    const QString id = firstId();
    model.initializeTargets({id});
    // Looked at before the event loop turns again, so the start must be recorded within the call
    // itself.
    EXPECT_TRUE(session->targets()->state().initializingTargets.contains(id));
    ASSERT_TRUE(waitUntil([&] { return session->targets()->state().initializationErrors.contains(id); }));
    EXPECT_EQ(session->targets()->state().initializationErrors.value(id), "初始化超时，请检查连接");
    // A recent start would win over the error, as in the status table above, so `failed` also
    // shows that the start entry is gone.
    EXPECT_EQ(initStatus(session->targets()->state(), session->targets()->state().targets.first(),
                  QDateTime::currentDateTime()),
        InitStatus::failed);

    // With the device's clock right, the reloaded initTs is past the request: success.
    // (A second ahead here, so that the simulated device's initTs cannot fall in the
    // request's own millisecond; a later check, so that a busy machine has handled the
    // request before it.)
    device->device().setClockDriftMs(1000);
    TargetListViewModel later(*session->targets(), api, {2000ms, 100ms});
    later.initializeTargets({id});
    ASSERT_TRUE(waitUntil([&] { return session->targets()->state().initializedTargets.contains(id); }));
    // Both models work on the same target state, so success has to clear the error left by the
    // first attempt as well as its own start entry.
    EXPECT_FALSE(session->targets()->state().initializingTargets.contains(id));
    EXPECT_FALSE(session->targets()->state().initializationErrors.contains(id));
    // The loaded target is stored again (and the list reloaded) before the session ends.
    ASSERT_TRUE(waitUntil([&] { return !session->targets()->state().isLoading; }));
    spinEventLoop(500ms);
}

TEST_F(TargetListViewModelTest, TestModeAsksForPicturesOfEveryCameraWithTargets)
{
    TargetListViewModel model(*session->targets(), api, {300ms, 100ms});
    device->clearRequests();
    model.debugTargets({firstId()});
    // One target is tested, but a picture is asked for from both cameras, since each has targets;
    // the test itself goes out once.
    ASSERT_TRUE(waitUntil([&] { return testsupport::rpcCount(device->requests(), "wyGetLatestPicture") == 2; }));
    EXPECT_EQ(testsupport::rpcCount(device->requests(), "wyTest"), 1);
}
