// The batch test dialogs of the motorised pages against the simulated device: listing
// and selection, the test with and without a move first, and their refusals.

#include "cruise_test_support.h"

#include "kit/kit_button.h"
#include "ui/targets/motor_batch_test_dialog.h"

#include <QCheckBox>
#include <QLabel>

namespace {

using Answer = MotorBatchDebugDialog::Answer;

// Opens the batch test dialogs over a live session and checks both what they show and which
// requests reach the simulated device. Targets travel from the device into the session state and
// from there into a dialog, so device data has to be changed and reloaded before the dialog is
// opened. The tests tick rows through the dialog's own methods, then mostly run answer() as a
// task, so that they can wait for its move and test requests to finish. A dialog that closes is
// deleted later, which is why posted deletions are flushed before checking that it is gone.
class MotorBatchTest : public CruiseSessionTest {
protected:
    void SetUp() override
    {
        CruiseSessionTest::SetUp();
        window->show();
    }
    // T02 (point 1) passes through point 0, with or without its transition ROI.
    void seedTransition(bool withTraRoi)
    {
        // Edits a copy of the device's list. The closing requestTargets() is what brings the
        // change into the session state that openJ3() reads; without it the dialog would get the
        // old targets.
        Json targets = device->device().targets();
        targets[1]["transitionRelation"] = Json::array({0});
        targets[1]["traRoi"] = withTraRoi ? Json {{"x", 5}, {"y", 6}, {"width", 70}, {"height", 80}} : Json();
        device->device().setTargets(targets);
        testsupport::runTask(session->targets()->requestTargets());
    }
    MotorBatchDebugDialog* openJ3(CruiseSelectionValue filters, QList<int> motors = {1, 2})
    {
        return showJ3BatchDebugDialog(
            window.get(), scope(), session->targets()->state().targets, motors, filters, shortTimings());
    }
    // Reads the ids from the row labels in the order findChildren() returns them. Pending
    // deletions are flushed first, because a label waiting for deleteLater() is still a child and
    // would be counted.
    QStringList listedIds(MotorBatchDebugDialog* dialog)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList ids;
        for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("rowId")))
            ids << label->text();
        return ids;
    }
    QString firstId() const { return session->targets()->state().targets[0].targetId; }
    QString secondId() const { return session->targets()->state().targets[1].targetId; }
};

TEST_F(MotorBatchTest, J3ListsThePointsTargetsAndNeedsBothFiltersAndASelection)
{
    seedTransition(true);
    MotorBatchDebugDialog* dialog = openJ3({1, 0});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The filter is path 1, point 0. The second target is listed only through its transition to
    // point 0, and the leading apostrophe marks that; selection() returns the id without it.
    EXPECT_EQ(listedIds(dialog), (QStringList {firstId(), QLatin1Char('\'') + secondId()}));
    EXPECT_FALSE(dialog->testButton()->isEnabled());
    dialog->setAll(true);
    EXPECT_EQ(dialog->selection(), (QStringList {firstId(), secondId()}));
    dialog->setRow(firstId(), false);
    EXPECT_FALSE(dialog->allTicked());
    EXPECT_TRUE(dialog->testButton()->isEnabled());
    EXPECT_EQ(dialog->testButton()->text(), QStringLiteral("Test (1)"));

    // Another path empties the selection and the point; a path alone keeps the button off.
    dialog->choosePath(1);
    // The filter was already on path 1, so choosing the same path again is enough to clear the
    // ticks and the point.
    EXPECT_TRUE(dialog->selection().isEmpty());
    EXPECT_FALSE(dialog->filters().point);
    dialog->setRow(firstId(), true);
    EXPECT_FALSE(dialog->testButton()->isEnabled());

    // "All" on an empty list ticks the box and selects nothing.
    dialog->choosePath(42);
    dialog->setAll(true);
    // allTicked() is true for an empty list, so it cannot stand for "something is selected"; the
    // button has to stay off here.
    EXPECT_TRUE(dialog->allTicked());
    EXPECT_TRUE(dialog->selection().isEmpty());
    EXPECT_FALSE(dialog->testButton()->isEnabled());
}

TEST_F(MotorBatchTest, DebugDirectlyTestsWithTheTransitionRoiClosesAndAsksForAPicture)
{
    seedTransition(true);
    MotorBatchDebugDialog* dialog = openJ3({1, 0});
    dialog->setAll(true);
    QPointer<MotorBatchDebugDialog> guard(dialog);
    // The question is asked through its hook here.
    std::function<void(Answer)> answered;
    // The hook only stores the reply, which shows that test() asks before going on. The answer is
    // then given through answer(), whose task the test can wait for.
    dialog->ask = [&](std::function<void(Answer)> reply) { answered = std::move(reply); };
    dialog->test();
    ASSERT_TRUE(answered);
    device->clearRequests();
    testsupport::runTask(dialog->answer(Answer::debugDirectly));
    const auto tests = device->rpcRequests(QStringLiteral("wyTest"));
    ASSERT_EQ(tests.size(), 1);
    const Json& camera = tests[0].params["cameraTargets"][0];
    EXPECT_EQ(camera["cameraId"], 0);
    ASSERT_EQ(camera["targets"].size(), 2u);
    // 70 is the width of the seeded transition ROI, so the target is tested with that and not with
    // its own ROI.
    EXPECT_EQ(camera["targets"][1]["roi"]["width"], 70);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return !device->rpcRequests(QStringLiteral("wyGetLatestPicture")).isEmpty(); }));
}

TEST_F(MotorBatchTest, ARefusedTestKeepsTheDialogAndATransitionWithoutRoiIsLeftOut)
{
    seedTransition(false);
    MotorBatchDebugDialog* dialog = openJ3({1, 0});
    dialog->setRow(secondId(), true);
    refuse({QStringLiteral("wyTest")});
    // The request is still sent and recorded although the device refuses it. Its only ticked
    // target is a transition without an ROI, so the target list goes out as an empty array.
    testsupport::runTask(dialog->answer(Answer::debugDirectly));
    EXPECT_TRUE(toastShown(QStringLiteral("Failed")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->selection(), (QStringList {secondId()}));
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wyTest"))[0].params["cameraTargets"][0]["targets"], Json::array());
}

TEST_F(MotorBatchTest, DebugAfterMovingMovesTheModelsMotorsAtSpeed20ThenTests)
{
    // Only motor 2 is passed in, hence the single move. Calling answer() directly makes the run
    // possible with nothing ticked.
    MotorBatchDebugDialog* dialog = openJ3({4, 1}, {2});
    // No target lies on path 4: an empty test after the move.
    device->clearRequests();
    testsupport::runTask(dialog->answer(Answer::debugAfterMoving));
    const auto moves = device->rpcRequests(QStringLiteral("wyMoveMotor"));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0].params, Json::parse(R"({"motorId":2,"angle":135.0,"vel":20.0})"));
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wyTest")).size(), 1);
}

TEST_F(MotorBatchTest, DebugAfterMovingStopsWithoutThePointOrAfterARefusedMove)
{
    // Path 1 has no point 5, so there are no angles to move to: the dialog reports it and stays
    // open before any motor request.
    MotorBatchDebugDialog* dialog = openJ3({1, 5});
    device->clearRequests();
    testsupport::runTask(dialog->answer(Answer::debugAfterMoving));
    EXPECT_TRUE(toastShown(QStringLiteral("Point is not initialized")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("wyMoveMotor")).isEmpty());

    refuse({QStringLiteral("getCruisePaths")});
    testsupport::runTask(dialog->answer(Answer::debugAfterMoving));
    EXPECT_TRUE(dialog->isVisible());

    MotorBatchDebugDialog* other = openJ3({1, 1});
    refuse({QStringLiteral("wyMoveMotor")});
    device->clearRequests();
    testsupport::runTask(other->answer(Answer::debugAfterMoving));
    // Both default motors are sent their move even though the first is refused; the refusal only
    // stops the test that would follow.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wyMoveMotor")).size(), 2);
    EXPECT_TRUE(toastShown(QStringLiteral("Failed")));
    // An absent request cannot be waited for, so the event loop runs for 100 ms to give a wrongly
    // sent test time to show up.
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("wyTest")).isEmpty());
}

class MotorBatchJ4Test : public MotorBatchTest {
protected:
    QString model() const override { return QStringLiteral("J4R"); }
};

TEST_F(MotorBatchJ4Test, ListsEveryTargetAndHandsTheTickedIdsToTheTestAction)
{
    QStringList tested;
    const QList<Target> targets = session->targets()->state().targets;
    MotorBatchDebugDialog* dialog
        = showJ4BatchDebugDialog(window.get(), scope(), targets, [&](QStringList ids) { tested = ids; });
    QPointer<MotorBatchDebugDialog> guard(dialog);
    EXPECT_EQ(listedIds(dialog).size(), targets.size());
    QSet<std::int64_t> cameras;
    for (const Target& t : targets)
        cameras << t.cameraId;
    // The listed targets span two cameras, so the equal row count above also shows that the list
    // is not limited to one camera.
    EXPECT_EQ(cameras.size(), 2);
    EXPECT_FALSE(dialog->testButton()->isEnabled());
    // The drop-downs filter nothing.
    dialog->choosePath(1);
    EXPECT_EQ(listedIds(dialog).size(), targets.size());
    dialog->setAll(true);
    // Unticking and ticking again moves a target to the end of the selection: A, B, C becomes B, C
    // and then B, C, A. The check on tested.last() relies on this.
    dialog->setRow(targets[0].targetId, false);
    EXPECT_FALSE(dialog->allTicked());
    dialog->setRow(targets[0].targetId, true);
    EXPECT_TRUE(dialog->allTicked());
    // The callback fills the list before test() returns, with no question in between, so the
    // result is checked without running the event loop.
    dialog->test();
    ASSERT_EQ(tested.size(), targets.size());
    EXPECT_EQ(tested.last(), targets[0].targetId); // ticking order
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

} // namespace
