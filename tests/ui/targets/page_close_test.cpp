// The target views that close while the device has not answered their calls: a view's
// own calls end with it (the replies aborted, the coroutines resumed and freed), a
// start that runs on after its dialog closed ends with the device page.

#include "cruise_test_support.h"

#include "support/page_close.h"
#include "ui/targets/cruise_path_popup.h"
#include "ui/targets/cruise_point_selector.h"
#include "ui/targets/init_720_dialog.h"
#include "ui/targets/motor_target_manage.h"
#include "ui/targets/path_point_sheet.h"
#include "ui/targets/ptz_tab.h"

#include <QPointer>

#include <functional>

using testsupport::repliesEnd;
using testsupport::repliesOf;
using testsupport::rpcCount;
using testsupport::waitUntil;

namespace {

// Builds on the cruise session fixture, so each test has a live session to the simulated device
// before it turns the answers off.
class TargetViewsCloseTest : public CruiseSessionTest {
protected:
    // The device takes these calls and never answers them.
    void silence(const QStringList& methods)
    {
        // The whole fault set is replaced, so faults from an earlier call don't add up. Limiting
        // it to the named methods keeps the device answering all other calls.
        devicesim::DeviceSimFaults faults;
        faults.noAnswer = true;
        faults.onlyMethods = methods;
        device->faults() = faults;
    }
};

TEST_F(TargetViewsCloseTest, AViewThatClosesEndsTheCallsItWaitsFor)
{
    // The first method in the list is also the one the test waits for, so it must be a call that
    // the view really makes on opening.
    struct View {
        const char* name;
        QStringList methods; // what it asks for first
        std::function<QWidget*()> open;
    };
    MotorPageDelays delays;
    // With an hour between cycles, no periodic angle read falls into the test and adds requests or
    // replies.
    delays.angleCycle = std::chrono::hours(1);
    const QList<View> views = {
        {"J3 target manager", {"wyGetLatestPicture", "getCruisePaths"},
            [&] { return new J3TargetManage(scope(), delays, window.get()); }},
        {"cruise point selector", {"getCruisePaths"},
            [&] { return new CruisePointSelector(scope(), CruisePointSelector::Inputs {}, window.get()); }},
        {"cruise path popup", {"getCruisePaths"},
            [&] { return new ViewPathPopup(scope(), ViewPathPopup::Inputs {}, window.get()); }},
        {"path point sheet", {"getCruisePaths"},
            [&] { return new PathPointSheet(scope(), PathPointSheet::Inputs {}, window.get()); }},
        {"PTZ tab", {"getMotorAngle"},
            [&] {
                auto* tab = new PtzTab(PtzTab::Family::j3, scope(), delays, window.get());
                tab->setCurrent(true);
                tab->updateMotorAngle();
                return tab;
            }},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        // The silence must be in place before the view is built, since a view may send its first
        // call at once and would get an answer.
        silence(view.methods);
        device->clearRequests();
        QPointer<QWidget> open = view.open();
        ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), view.methods.first()) >= 1; }));
        // Makes sure a call is still pending. Without this, the check after the delete could pass
        // with nothing to end.
        EXPECT_GT(repliesOf(&api), 0);
        // Deleted directly and not through deleteLater, so the view is gone before the replies are
        // checked.
        delete open.data();
        EXPECT_TRUE(repliesEnd(&api)) << repliesOf(&api) << " replies left";
        device->faults() = {};
    }
}

TEST_F(TargetViewsCloseTest, AStartThatRunsOnAfterItsDialogEndsWithTheDevicePage)
{
    silence({"wyCalculateRefTargets720View"});
    window->show();
    Init720Dialog* dialog = showInitializeDialog(window.get(), scope(), TargetManagerFamily::motorisedSingleCamera,
        std::make_shared<Init720Inputs>(), session->targets()->state().targets, CruiseSelectionValue {1, 1},
        shortTimings());
    dialog->start();
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyCalculateRefTargets720View") == 1; }));
    delete dialog;
    // Gives the event loop time to abort the reply if closing the dialog did so, otherwise the
    // count below would prove little.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(repliesOf(&api), 1) << "the start runs on when its dialog closes";
    // Closing the session is what ends the waiting start. The dialog that began it no longer
    // exists by now.
    session->close();
    EXPECT_TRUE(repliesEnd(&api)) << repliesOf(&api) << " replies left";
}

} // namespace
