// The cruise point selector against the simulated device: the points it knows, the
// correction of a choice it does not know, the nearest stored point to the motors, the
// move and the refusals of each call.

#include "cruise_test_support.h"

#include "ui/targets/cruise_point_selector.h"

#include <QComboBox>
#include <QPushButton>

namespace {

// Checks the cruise point selector, which offers the paths and points known from the device and
// from the targets, corrects a choice it does not know, finds the stored point nearest to the
// motors and moves to a chosen one. The fixture plays the selector's owner: each reported choice
// is recorded and set on the selector again, and each move's outcome is recorded. Tests open a
// selector, wait for its load, run a task and compare the two records with the device's requests.
// The records belong to the fixture, so a test that opens several selectors has to clear the
// reports in between.
class CruiseSelectorTest : public CruiseSessionTest {
protected:
    // Returns after the load and a short spin, so a correction of the given value is already in
    // the reports by then.
    CruisePointSelector* open(CruiseSelectionValue value, QList<int> motors = {1, 2}, QString speed = "15")
    {
        CruisePointSelector::Inputs inputs;
        inputs.value = value;
        inputs.motorIds = std::move(motors);
        inputs.speedText = [speed] { return speed; };
        inputs.onMoved = [this](bool ok) { moved << ok; };
        auto* selector = new CruisePointSelector(scope(), inputs, window.get());
        // Set in a second step because the callback needs the selector's pointer, which does not
        // exist until the constructor has returned.
        inputs.onChange = [this, selector](CruiseSelectionValue v) {
            reports << v;
            selector->setValue(v);
        };
        selector->setInputs(inputs);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !selector->loading(); }));
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
        return selector;
    }
    // Turns the simulated motors directly, without the selector, so no outcome is added to moved.
    void setMotors(double motor1, double motor2)
    {
        device->device().call(QStringLiteral("wyMoveMotor"), Json {{"motorId", 1}, {"angle", motor1}, {"vel", 0}});
        device->device().call(QStringLiteral("wyMoveMotor"), Json {{"motorId", 2}, {"angle", motor2}, {"vel", 0}});
    }
    QList<CruiseSelectionValue> reports;
    QList<bool> moved;
};

TEST_F(CruiseSelectorTest, AChoiceTheDeviceAndTargetsDoNotKnowIsReportedBackCleared)
{
    struct Case {
        CruiseSelectionValue value;
        // Without a value the choice is known and no report is expected.
        std::optional<CruiseSelectionValue> report;
    };
    // An unknown path clears everything. A known path with an unknown point keeps the path: {1, 5}
    // becomes path 1 without a point, as path 1 has just points 0 and 1. The known {4, 2} stays as
    // it is.
    const QList<Case> cases {
        {{99, 1}, CruiseSelectionValue {}},
        {{1, 5}, CruiseSelectionValue {1, std::nullopt}},
        {{4, 2}, std::nullopt},
    };
    for (const Case& c : cases) {
        reports.clear();
        CruisePointSelector* selector = open(c.value);
        if (c.report) {
            // Exactly one report: the corrected value is set on the selector again by the fixture
            // and must not cause another.
            ASSERT_EQ(reports.size(), 1);
            EXPECT_EQ(reports[0], *c.report);
        } else {
            EXPECT_TRUE(reports.isEmpty());
            EXPECT_EQ(selector->pointBox()->currentText(), QStringLiteral("Point2"));
            EXPECT_TRUE(selector->moveButton()->isEnabled());
        }
        // Removed before the next case so that an old selector cannot add to the shared reports.
        delete selector;
    }
}

TEST_F(CruiseSelectorTest, APointKnownOnlyFromATargetIsListedButNeitherMovedToNorFound)
{
    Json targets = device->device().targets();
    // Path 8 does not exist on the device. The target brings in its point 3, and the transition
    // list brings in point 5.
    targets[0]["cruisingPath"] = 8;
    targets[0]["cruisingPoint"] = 3;
    targets[0]["transitionRelation"] = Json::array({5});
    device->device().setTargets(targets);
    // The line above changed just the device; the session has to read the targets again before the
    // selector can learn of path 8.
    testsupport::runTask(session->targets()->requestTargets());

    CruisePointSelector* selector = open({8, 5});
    EXPECT_TRUE(reports.isEmpty());
    QStringList paths;
    for (int i = 0; i < selector->pathBox()->count(); ++i)
        paths << selector->pathBox()->itemText(i);
    // Path5 is missing because neither the device nor a target names it: the list has the known
    // ids, not a run of numbers.
    EXPECT_EQ(paths, (QStringList {"Cruise Line Not Selected", "Path1", "Path2", "Path3", "Path4", "Path6", "Path8"}));
    EXPECT_EQ(selector->pointBox()->count(), 3); // "Not Selected", Point3, Point5
    EXPECT_FALSE(selector->moveButton()->isEnabled());

    // The motors at a placeholder's would-be angles still find a stored point.
    setMotors(0, 0);
    // If a point known from a target were compared with angles of 0, it would match these motors
    // exactly and win. The report must name a path the device stores.
    testsupport::runTask(selector->refresh());
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_NE(reports.last().path, 8);
}

TEST_F(CruiseSelectorTest, TheRefreshButtonSpeaksTheChosenLanguage)
{
    CruisePointSelector* selector = open({});
    const struct {
        Language language;
        // English comes last, which also leaves the shared localizer in the language that other
        // tests compare with. The text is checked without running the event loop, so the button
        // has to change at once.
        const char* text;
    } cases[] = {{Language::ru_RU, "Обновить"}, {Language::zh_CN, "刷新"}, {Language::en_US, "Refresh"}};
    for (const auto& c : cases) {
        AppLocalizer::instance().setLanguage(c.language);
        EXPECT_EQ(selector->refreshButton()->text(), QString::fromUtf8(c.text));
    }
}

TEST_F(CruiseSelectorTest, RefreshReportsTheNearestStoredPointAndAsksForAPicture)
{
    struct Case {
        double motor1, motor2;
        QList<int> motors;
        CruiseSelectionValue nearest;
    };
    // Motor 1 is compared with a point's y and motor 2 with its x, and an angle counts when its
    // motor is in the list. With both motors, 20 and 135 are exactly the angles of path 4's point
    // 1.
    const QList<Case> cases {
        {20, 135, {1, 2}, {4, 1}}, {40, 300, {1, 2}, {6, 0}},
        {10, 0, {2}, {1, 0}}, // x 0 only: path 1's point 0 (y 12.5 is not compared)
        {30, 5, {1}, {4, 2}}, // y 30 only
    };
    for (const Case& c : cases) {
        CruisePointSelector* selector = open({}, c.motors);
        setMotors(c.motor1, c.motor2);
        reports.clear();
        device->clearRequests();
        testsupport::runTask(selector->refresh());
        ASSERT_EQ(reports.size(), 1) << c.motor1 << "," << c.motor2;
        EXPECT_EQ(reports[0], c.nearest) << c.motor1 << "," << c.motor2;
        // A refresh reads the paths anew, so the nearest point is sought among what the device
        // stores now.
        EXPECT_EQ(device->rpcRequests(QStringLiteral("getCruisePaths")).size(), 1);
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return device->rpcRequests(QStringLiteral("wyGetLatestPicture")).size() == 1; }));
        delete selector;
    }
}

TEST_F(CruiseSelectorTest, RefreshWithoutUsableAnglesOrWithAnUnreadableReplyToastsAndReportsNothing)
{
    // With no motors there is no angle to compare, so the refresh ends with its own toast and does
    // not ask for a picture.
    CruisePointSelector* selector = open({}, {});
    device->clearRequests();
    testsupport::runTask(selector->refresh());
    EXPECT_TRUE(toastShown(QStringLiteral("无法获取当前电机角度，无法匹配最近点")));
    EXPECT_TRUE(reports.isEmpty());
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("wyGetLatestPicture")).isEmpty());

    // Now there are motors to ask, so the failure comes from the refused angle request and shows
    // the other toast.
    selector->setMotorIds({1, 2});
    refuse({QStringLiteral("getMotorAngle")});
    testsupport::runTask(selector->refresh());
    EXPECT_TRUE(toastShown(QStringLiteral("刷新失败，请稍后重试")));
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(CruiseSelectorTest, MoveDrivesMotor1ThenMotor2AndReportsTheOutcome)
{
    // Qt's number parsing accepts "inf" as a double, yet the speed sent has to be finite, so 20.0
    // is expected in both requests.
    CruisePointSelector* selector = open({4, 1}, {1, 2}, QStringLiteral("inf"));
    ASSERT_TRUE(selector->moveButton()->isEnabled());
    device->clearRequests();
    testsupport::runTask(selector->executeMove());
    const auto moves = device->rpcRequests(QStringLiteral("wyMoveMotor"));
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves[0].params, Json::parse(R"({"motorId":1,"angle":20.0,"vel":20.0})"));
    EXPECT_EQ(moves[1].params, Json::parse(R"({"motorId":2,"angle":135.0,"vel":20.0})"));
    EXPECT_EQ(moved, (QList<bool> {true}));

    refuse({QStringLiteral("wyMoveMotor")});
    testsupport::runTask(selector->executeMove());
    EXPECT_EQ(moved, (QList<bool> {true, false}));
    EXPECT_TRUE(toastShown(QStringLiteral("Failed")));

    // Redraws and new values never ask the device again.
    device->faults() = {};
    device->clearRequests();
    // All three points belong to path 4, so each value can be shown from what is already loaded.
    for (std::int64_t point : {0, 1, 2})
        selector->setValue({4, point});
    selector->setMotorIds({2});
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("getCruisePaths")).isEmpty());
}

TEST_F(CruiseSelectorTest, AFailedLoadKeepsThePointsOfTheTargetsWithoutAMove)
{
    // The failed load must not wipe the choice: {1, 0} is not reported back as cleared. The move
    // stays off because the angles come from the device's paths.
    refuse({QStringLiteral("getCruisePaths")});
    CruisePointSelector* selector = open({1, 0});
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_FALSE(selector->moveButton()->isEnabled());
}

} // namespace

namespace {

// The caller passes neither motors nor a speed here: the motors come from the device's model, and
// the speed sent is 20.
TEST_F(CruiseSelectorTest, TheHistoryImageSelectorTakesTheModelsMotorsAndAsksForAPictureAfterAMove)
{
    QList<CruiseChoice> chosen;
    auto* selector = qobject_cast<CruisePointSelector*>(createHistoryCruisePointSelector(scope(), window.get(),
        CruiseSelectorLink {CruiseChoice {4, std::nullopt}, [&](const CruiseChoice& c) { chosen.append(c); }}));
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !selector->loading(); }));
    EXPECT_EQ(selector->shown(), (CruiseSelectionValue {4, std::nullopt})) << "it opens on the history image's choice";
    // A choice in the drop-downs is kept by the selector itself and handed to the history image.
    selector->pointBox()->activated(selector->pointBox()->findText(QStringLiteral("Point2")));
    EXPECT_EQ(selector->shown(), (CruiseSelectionValue {4, 2}));
    // A new path drops the point of the old one, so {4, 2} becomes path 1 without a point.
    selector->pathBox()->activated(selector->pathBox()->findText(QStringLiteral("Path1")));
    EXPECT_EQ(selector->shown(), (CruiseSelectionValue {1, std::nullopt}));
    // Two entries for two picks: the choice it was opened with is not handed back.
    EXPECT_EQ(chosen, (QList<CruiseChoice> {{4, 2}, {1, std::nullopt}}));
    selector->pathBox()->activated(selector->pathBox()->findText(QStringLiteral("Path4")));
    selector->pointBox()->activated(selector->pointBox()->findText(QStringLiteral("Point2")));
    device->clearRequests();
    testsupport::runTask(selector->executeMove());
    const auto moves = device->rpcRequests(QStringLiteral("wyMoveMotor"));
    ASSERT_EQ(moves.size(), 2); // J3 has both motors
    EXPECT_EQ(moves[0].params["vel"], 20.0);
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return device->rpcRequests(QStringLiteral("wyGetLatestPicture")).size() == 1; }));
}

} // namespace
