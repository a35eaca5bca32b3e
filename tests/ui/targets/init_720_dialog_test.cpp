// The 720-view initialisation dialog against the simulated device: the checks in their
// order, the request, each answer of the device and a start that runs on after "Cancel".

#include "cruise_test_support.h"

#include "kit/kit_button.h"
#include "state/wy_device_bloc.h"
#include "ui/targets/init_720_dialog.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Opens the dialog the way a page does, with inputs that outlive each dialog. Tests either run
// start() to its end with runTask() or call it bare to look at the dialog while the request is
// under way.
class Init720Test : public CruiseSessionTest {
protected:
    void SetUp() override
    {
        CruiseSessionTest::SetUp();
        window->show();
    }
    // T01 at path 1 point 0; T02 at point 1, a transition target of point 0 with or
    // without its transition ROI.
    void seedTransition(bool withTraRoi)
    {
        Json targets = device->device().targets();
        targets[1]["transitionRelation"] = Json::array({0});
        // A null traRoi stands for a transition target whose ROI was never selected, the case the
        // dialog has to refuse.
        targets[1]["traRoi"] = withTraRoi ? Json {{"x", 5}, {"y", 6}, {"width", 70}, {"height", 80}} : Json();
        // With its distance removed, the first target shows which value the request carries when
        // the device gives none: 50.0 in the accepted start.
        targets[0].erase("actualMeasureDistance");
        device->device().setTargets(targets);
        // open() hands the dialog the session's list, so the session has to fetch the edited
        // targets first.
        testsupport::runTask(session->targets()->requestTargets());
    }
    Init720Dialog* open(
        CruiseSelectionValue filters, TargetManagerFamily family = TargetManagerFamily::motorisedSingleCamera)
    {
        // Only the single-camera family gets the page's filters. For the other family `filters` is
        // ignored, and path and point come from `inputs`.
        return showInitializeDialog(window.get(), scope(), family, inputs, session->targets()->state().targets,
            family == TargetManagerFamily::motorisedSingleCamera ? std::optional(filters) : std::nullopt,
            shortTimings());
    }
    // Shared by every dialog a test opens, so typed values and the `initialising` flag carry over
    // from one opening to the next.
    std::shared_ptr<Init720Inputs> inputs = std::make_shared<Init720Inputs>();
};

TEST_F(Init720Test, EachFailedCheckToastsAndSendsNothing)
{
    // Leaves the transition ROI out, so that the selection {1, 0} passes the target check and
    // stops at the ROI check.
    seedTransition(false);
    struct Case {
        CruiseSelectionValue filters;
        const char* gainX;
        const char* gainY;
        const char* toast;
    };
    // The first three rows select no target: an unused point, a missing point and no selection at
    // all. The gain rows use {1, 1}, which has a target, so only the gain can fail. In the last
    // row "-3" passes as gainX while "1.5" fails as gainY: negative whole numbers are allowed,
    // fractions are not.
    const QList<Case> cases {
        {{1, 5}, "0", "0", "No target to initialize"},
        {{1, std::nullopt}, "0", "0", "No target to initialize"},
        {{}, "0", "0", "No target to initialize"},
        {{1, 0}, "0", "0", "The transfer point ROI is not selected"},
        {{1, 1}, "abc", "0", "gainX Error"},
        {{1, 1}, "nan", "0", "gainX Error"},
        {{1, 1}, "-3", "1.5", "gainY Error"},
    };
    for (const Case& c : cases) {
        inputs->gainX = QString::fromLatin1(c.gainX);
        inputs->gainY = QString::fromLatin1(c.gainY);
        Init720Dialog* dialog = open(c.filters);
        device->clearRequests();
        testsupport::runTask(dialog->start());
        EXPECT_TRUE(toastShown(QString::fromUtf8(c.toast))) << c.toast;
        // A failed check leaves the dialog open so that the entry can be corrected, whereas any
        // answer from the device closes it.
        EXPECT_TRUE(dialog->isVisible()) << c.toast;
        EXPECT_TRUE(device->rpcRequests(QStringLiteral("wyCalculateRefTargets720View")).isEmpty()) << c.toast;
        // If the flag stayed set after a failed check, the next start would be taken for a second
        // one and ignored.
        EXPECT_FALSE(inputs->initialising);
        dialog->dismiss();
        // Carries out the pending deletion now, so the next round does not begin with the old
        // dialog still around.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Init720Test, AnAcceptedStartSendsTheRequestClosesAndAsksForThePicture)
{
    seedTransition(true);
    inputs->gainX = QStringLiteral("-3");
    inputs->gainY = QStringLiteral("4");
    inputs->direction = QStringLiteral("LeftUp");
    Init720Dialog* dialog = open({1, 0});
    // The boxes open on the filters and the shared inputs. The direction is kept in its wire form
    // "LeftUp" and shown as "Left up".
    EXPECT_EQ(dialog->pathBox()->currentText(), QStringLiteral("Path 1"));
    EXPECT_EQ(dialog->pointBox()->currentText(), QStringLiteral("Point 0"));
    EXPECT_EQ(dialog->directionBox()->currentText(), QStringLiteral("Left up"));
    // Turns null when the dialog is deleted, which a raw pointer could not show.
    QPointer<Init720Dialog> guard(dialog);
    device->clearRequests();
    testsupport::runTask(dialog->start());
    const auto sent = device->rpcRequests(QStringLiteral("wyCalculateRefTargets720View"));
    ASSERT_EQ(sent.size(), 1);
    const Json& camera = sent[0].params["cameraTargets"][0];
    std::vector<std::string> keys;
    for (auto it = camera.begin(); it != camera.end(); ++it)
        keys.push_back(it.key());
    // Comparing a list checks the order of the keys as well as their names, so moving a field in
    // the request breaks this.
    EXPECT_EQ(keys,
        (std::vector<std::string> {"duration", "cameraId", "targets", "infraRedPWM", "speed", "direction", "gainX",
            "gainY", "cruisingPathIndex", "cruisingPointIndex"}));
    EXPECT_EQ(camera["direction"], "LeftUp");
    EXPECT_EQ(camera["speed"], 300);
    EXPECT_EQ(camera["gainX"], -3);
    EXPECT_EQ(camera["cruisingPointIndex"], 0);
    // T01 stands at the selected point itself; T02 belongs to point 1 and comes along as its
    // transition target.
    ASSERT_EQ(camera["targets"].size(), 2u);
    EXPECT_EQ(camera["targets"][0]["actualMeasureDistance"], 50.0);
    EXPECT_EQ(camera["targets"][1]["roi"]["width"], 70); // the transition ROI
    EXPECT_EQ(sent[0].params["transitionPointDetectionCameraId"], 0);
    EXPECT_TRUE(toastShown(QStringLiteral("Successful")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // The two requests may arrive in either order, and both have to come although the dialog is
    // already gone.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return !device->rpcRequests(QStringLiteral("wyGetLatestPicture")).isEmpty()
            && !device->rpcRequests(QStringLiteral("getTargets")).isEmpty(); // after the reference-point event
    }));
}

TEST_F(Init720Test, TheDevicesAnswersDecideTheToast)
{
    struct Case {
        const char* mode;
        const char* toast;
    };
    // Success, a refusal whose text is added to the toast, and an answer that yields only the bare
    // "Init failed". The dialog closes in all three.
    for (const Case& c :
        {Case {"0", "Successful"}, Case {"500", "Init failed：busy"}, Case {"numeric", "Init failed"}}) {
        device->device().setReply720(QString::fromLatin1(c.mode));
        Init720Dialog* dialog = open({1, 1});
        QPointer<Init720Dialog> guard(dialog);
        testsupport::runTask(dialog->start());
        EXPECT_TRUE(toastShown(QString::fromUtf8(c.toast))) << c.mode;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << c.mode;
    }
}

TEST_F(Init720Test, OneStartAtATimeAndCancelLetsItRunOnToItsToast)
{
    // Keeps the first request unanswered long enough for the second start and the reopening to
    // happen while it runs.
    device->faults().delay = std::chrono::milliseconds(300);
    Init720Dialog* dialog = open({1, 1});
    // Called without runTask(), so control comes back while the request is still pending.
    dialog->start();
    EXPECT_TRUE(inputs->initialising);
    EXPECT_EQ(dialog->startButton()->text(), QStringLiteral("Initializing..."));
    dialog->start();
    // The page's flag holds across openings.
    dialog->dismiss();
    Init720Dialog* again = open({1, 1});
    EXPECT_EQ(again->startButton()->text(), QStringLiteral("Initializing..."));
    again->dismiss();
    // Both dialogs are dismissed by now, so the running start has to show its toast without either
    // of them.
    EXPECT_TRUE(toastShown(QStringLiteral("Successful")));
    // Waits for the flag separately, as the toast may appear before it is cleared.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !inputs->initialising; }));
    // One request in total shows that the second start() did nothing while the first was running.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wyCalculateRefTargets720View")).size(), 1);
}

class Init720J4Test : public Init720Test {
protected:
    QString model() const override { return QStringLiteral("J4R"); }
};

TEST_F(Init720J4Test, TheRunTakesTheSelectedCameraAndChecksTheThreshold)
{
    // Puts every target at the same path and point, so that the camera is the only thing left to
    // pick them by.
    Json targets = device->device().targets();
    for (Json& t : targets) {
        t["cruisingPath"] = 1;
        t["cruisingPoint"] = 0;
    }
    device->device().setTargets(targets);
    testsupport::runTask(session->targets()->requestTargets());
    session->attributes()->selectedCameraId(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return session->attributes()->state().selectedCameraId == 1; }));
    // This family gets no filters from open(), so the selection has to be set in the inputs.
    inputs->path = 1;
    inputs->point = 0;

    // One above the range, one below it and one that is no number. 255, used afterwards, is
    // accepted as the upper end.
    for (const char* threshold : {"256", "-1", "x"}) {
        inputs->exposureThreshold = QString::fromLatin1(threshold);
        Init720Dialog* dialog = open({}, TargetManagerFamily::motorisedTwoCameras);
        testsupport::runTask(dialog->start());
        EXPECT_TRUE(toastShown(QStringLiteral("Exposure Threshold Error"))) << threshold;
        dialog->dismiss();
    }
    inputs->exposureThreshold = QStringLiteral("255");
    device->clearRequests();
    Init720Dialog* dialog = open({}, TargetManagerFamily::motorisedTwoCameras);
    EXPECT_NE(dialog->thresholdInput(), nullptr);
    testsupport::runTask(dialog->start());
    const auto sent = device->rpcRequests(QStringLiteral("wyCalculateRefTargets720View"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].params["transitionPointDetectionCameraId"], 1);
    EXPECT_EQ(sent[0].params["cameraTargets"][0]["cameraId"], 1);
    for (const Json& t : sent[0].params["cameraTargets"][0]["targets"])
        EXPECT_EQ(t["cameraId"], 1);
    // The threshold is checked before the start, yet the camera's entry in the request does not
    // carry it.
    EXPECT_FALSE(sent[0].params["cameraTargets"][0].contains("exposureThreshold"));
}

} // namespace
