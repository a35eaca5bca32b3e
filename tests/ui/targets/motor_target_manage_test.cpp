// The motorised target manager pages offscreen against the simulated device: the PTZ
// tab's direction pad, "Zero Point", reference 0 point and motor restart with their
// refusals, the page's one angle cycle, the J4 page's new ids, camera and cruise filter
// card, and the tabs.
#include "manager_test_support.h"

#include "app/l10n/app_l10n.h"

#include "kit/kit_bottom_sheet.h"
#include "kit/kit_button.h"
#include "kit/kit_tabs.h"
#include "state/wy_device_bloc.h"
#include "ui/roi/multi_camera_roi_selector.h"
#include "ui/targets/factory_tab.h"
#include "ui/targets/logic/motor_target_rules.h"
#include "ui/targets/motor_target_manage.h"
#include "ui/targets/ptz_tab.h"
#include "ui/targets/target_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace std::chrono_literals;
using testsupport::rpcCount;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

namespace {

// The waits of the pages under test: the angle cycle turns only when a test turns it;
// the other waits are short.
MotorPageDelays testDelays()
{
    MotorPageDelays d;
    d.angleCycle = std::chrono::hours(1);
    d.afterDirection = 200ms;
    d.afterCruiseMove = 50ms;
    d.afterCalibrationTest = 10ms;
    d.afterSettings = 10ms;
    d.scroll = 0ms;
    d.initCheck = 300ms;
    d.pictures = 50ms;
    return d;
}

} // namespace

template <typename Page> class MotorPageTest : public ManagerSessionTest {
protected:
    void SetUp() override
    {
        ManagerSessionTest::SetUp();
        page = new Page(scope(), testDelays(), window.get());
        page->resize(900, 900);
        window->show();
        ptz = page->ptzTab();
        ASSERT_NE(ptz, nullptr);
        // The pictures' own first request is over before a test counts requests.
        auto* selector = qobject_cast<MultiCameraROISelector*>(page->roiSelector());
        ASSERT_NE(selector, nullptr);
        ASSERT_TRUE(waitUntil([&] { return selector->hasPicture(0); }));
        // ... and so are the page's other opening requests (cruise paths, a second picture
        // once they are in).
        waitForQuietDevice();
    }

    QStringList cardIds() const
    {
        QStringList ids;
        for (const QWidget* w : page->template findChildren<QWidget*>()) {
            if (w->objectName().startsWith("targetCard_"))
                ids << w->objectName().mid(11);
        }
        ids.sort();
        return ids;
    }

    template <typename W = QPushButton> W* child(const QString& name) const
    {
        return page->template findChild<W*>(name);
    }

    // The PTZ tab as the current tab, with its requests cleared.
    void onPtz()
    {
        page->selectTab(MotorTargetManage::tabPtz);
        device->clearRequests();
    }

    QList<Json> paramsOf(const QString& method) const
    {
        QList<Json> params;
        for (const devicesim::DeviceSimRequest& r : device->requests()) {
            if (r.rpcMethod == method)
                params << r.params;
        }
        return params;
    }

    bool settled() const
    {
        return waitUntil([&] { return !ptz->angleReadBusy(); });
    }

    void refuse(const QString& method)
    {
        devicesim::DeviceSimFaults faults;
        faults.refusalCode = QStringLiteral("500");
        faults.onlyMethods = {method};
        device->setFaults(faults);
    }

    TargetEditor* openEditor() const
    {
        TargetEditor* editor = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* e = top->findChild<TargetEditor*>(); e && e->isVisible())
                    editor = e;
            }
            return editor != nullptr;
        });
        return editor;
    }

    // Screenshots of both pages' tabs, for a look at them (WY_SCREENSHOT_DIR).
    void shootPages(const QString& prefix)
    {
        const QString dir = qEnvironmentVariable("WY_SCREENSHOT_DIR");
        QDir().mkpath(dir);
        const auto shoot = [&](const QString& name) {
            spinEventLoop(300ms);
            window->grab().save(QDir(dir).filePath(prefix + name + ".png"));
        };
        for (Language language : {Language::en_US, Language::zh_CN, Language::zh_HK, Language::ru_RU}) {
            AppLocalizer::instance().setLanguage(language);
            const QString tag = language == Language::en_US ? "en"
                : language == Language::zh_CN               ? "zh"
                : language == Language::zh_HK               ? "hk"
                                                            : "ru";
            for (const QSize windowSize : {QSize(640, 320), QSize(900, 900), QSize(1280, 900)}) {
                window->resize(windowSize);
                page->resize(windowSize);
                const QString size = QStringLiteral("%1x%2").arg(windowSize.width()).arg(windowSize.height());
                page->selectTab(MotorTargetManage::tabTargets);
                shoot("targets_" + tag + "_" + size);
                page->selectTab(MotorTargetManage::tabPtz);
                shoot("ptz_" + tag + "_" + size);
            }
        }
        AppLocalizer::instance().setLanguage(Language::en_US);
    }

    Page* page = nullptr;
    PtzTab* ptz = nullptr;
};

class J3PageTest : public MotorPageTest<J3TargetManage> {
protected:
    QString model() const override { return QStringLiteral("J3"); }
};

class Z5PageTest : public MotorPageTest<J3TargetManage> {
protected:
    QString model() const override { return QStringLiteral("Z5"); }
};

class J4PageTest : public MotorPageTest<J4TargetManage> {
protected:
    QString model() const override { return QStringLiteral("J4R"); }
};

TEST_F(J3PageTest, DirectionPadMovesOneMotorByTheStep)
{
    onPtz();
    // "down" from 0 by 3: the client wraps -3 to 357, the read-out keeps -3.00.
    child("ptz_down")->click();
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyMoveMotor") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return ptz->verticalText() == "-3.00"; }));
    EXPECT_EQ(paramsOf("wyMoveMotor").at(0), (Json {{"motorId", 1}, {"angle", 357.0}, {"vel", 20.0}}));
    EXPECT_TRUE(toastShown("Send"));
    // 1,500 ms later (here 200 ms): a picture of camera 0 and one angle read.
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyGetLatestPicture") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "getMotorAngle") == 1; }));
    EXPECT_EQ(paramsOf("wyGetLatestPicture").at(0).value("cameraId", Json()), 0);

    // A step of 370 turns motor 2 by 10 ("left" adds); a refused move still shows the target.
    ASSERT_TRUE(settled());
    ptz->setStepText("370");
    ptz->setSpeedText("7.5");
    refuse("wyMoveMotor");
    device->clearRequests();
    const QString from = ptz->horizontalText();
    child("ptz_left")->click();
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyMoveMotor") == 1; }));
    const double expected = from.toDouble() + 10;
    ASSERT_TRUE(waitUntil([&] { return ptz->horizontalText() == QString::number(expected, 'f', 2); }));
    EXPECT_EQ(paramsOf("wyMoveMotor").at(0).value("motorId", Json()), 2);
    EXPECT_EQ(paramsOf("wyMoveMotor").at(0).value("vel", Json()), 7.5);
    EXPECT_TRUE(toastShown("Failed"));
}

TEST_F(J3PageTest, InvalidStepOrSpeedIsRefusedBeforeAnythingIsSent)
{
    onPtz();
    const struct {
        QString step;
        QString speed;
        QString toast;
    } cases[] = {
        {"0", "20", "Failed: Step Error"},
        {"-1", "20", "Failed: Step Error"},
        {"abc", "0", "Failed: Step Error"}, // the step is checked first
        {"nan", "20", "Failed: Step Error"},
        {"1e999", "20", "Failed: Step Error"},
        {"3", "0", "Failed: Speed Error"},
        {"3", "-5", "Failed: Speed Error"},
        {"3", "inf", "Failed: Speed Error"},
        {"3", "fast", "Failed: Speed Error"},
    };
    for (const auto& c : cases) {
        ptz->setStepText(c.step);
        ptz->setSpeedText(c.speed);
        child("ptz_up")->click();
        EXPECT_TRUE(toastShown(c.toast)) << c.step.toStdString() << " " << c.speed.toStdString();
        EXPECT_EQ(rpcCount(device->requests(), "wyMoveMotor"), 0)
            << c.step.toStdString() << " " << c.speed.toStdString();
    }
    // The centre checks the speed too (after its "Returning", which the error replaces).
    ptz->setSpeedText("0");
    child("ptzCenter")->click();
    EXPECT_TRUE(toastShown("Failed: Speed Error"));
    spinEventLoop(150ms);
    EXPECT_EQ(rpcCount(device->requests(), "wyMoveMotor"), 0);
}

TEST_F(J3PageTest, ZeroPointReturnsBothMotorsAndReportsARefusal)
{
    onPtz();
    ptz->setSpeedText("12");
    child("ptzCenter")->click();
    ASSERT_TRUE(toastShown("Returned to reference point"));
    const QList<Json> moves = paramsOf("wyMoveMotor");
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves.at(0), (Json {{"motorId", 1}, {"angle", 0.0}, {"vel", 12.0}}));
    EXPECT_EQ(moves.at(1), (Json {{"motorId", 2}, {"angle", 0.0}, {"vel", 12.0}}));
    // A picture at once and an angle read.
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyGetLatestPicture") == 1; }));

    ASSERT_TRUE(settled());
    refuse("wyMoveMotor");
    device->clearRequests();
    child("ptzCenter")->click();
    EXPECT_TRUE(toastShown("Failed"));
    EXPECT_EQ(rpcCount(device->requests(), "wyMoveMotor"), 2) << "motor 2 is sent after motor 1's refusal";
}

TEST_F(J3PageTest, ReferenceZeroPointAsksWhichMotors)
{
    onPtz();
    child("setPoint0")->click();
    KitDialog* dialog = ptz->zeroPointDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->message(), "Set reference 0 point?");
    auto* vertical = dialog->findChild<QCheckBox*>("motor1");
    auto* horizontal = dialog->findChild<QCheckBox*>("motor2");
    ASSERT_TRUE(vertical && horizontal);
    EXPECT_EQ(vertical->text(), "Vertical");
    EXPECT_EQ(horizontal->text(), "Horizontal");
    EXPECT_TRUE(vertical->isChecked() && horizontal->isChecked());
    vertical->setChecked(false);
    horizontal->setChecked(false);
    EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << "nothing ticked";
    horizontal->setChecked(true);
    ASSERT_TRUE(dialog->confirmButton()->isEnabled());
    dialog->confirmButton()->click();
    ASSERT_TRUE(toastShown("Successful"));
    ASSERT_EQ(paramsOf("wySetZeroPointMotor").size(), 1);
    EXPECT_EQ(paramsOf("wySetZeroPointMotor").at(0), (Json {{"motorId", Json::array({2})}}));

    // "Cancel" sends nothing; a refusal is reported.
    child("setPoint0")->click();
    ASSERT_NE(ptz->zeroPointDialog(), nullptr);
    ptz->zeroPointDialog()->cancelButton()->click();
    spinEventLoop(50ms);
    EXPECT_EQ(paramsOf("wySetZeroPointMotor").size(), 1);
    refuse("wySetZeroPointMotor");
    child("setPoint0")->click();
    ASSERT_NE(ptz->zeroPointDialog(), nullptr);
    ptz->zeroPointDialog()->confirmButton()->click();
    EXPECT_TRUE(toastShown("Failed"));
    EXPECT_EQ(paramsOf("wySetZeroPointMotor").at(1), (Json {{"motorId", Json::array({1, 2})}}));
}

TEST_F(J3PageTest, MotorRestartRunsOnceAtATime)
{
    onPtz();
    devicesim::DeviceSimFaults slow;
    slow.delay = 300ms;
    slow.onlyMethods = {"rebootMotor"};
    device->setFaults(slow);
    child("motorRestart")->click();
    child("motorRestart")->click(); // in flight: only the toast again
    EXPECT_TRUE(toastShown("The motor restart has been requested."));
    ASSERT_TRUE(toastShown("Successful"));
    EXPECT_EQ(rpcCount(device->requests(), "rebootMotor"), 1);

    // The device's refusal.
    refuse("rebootMotor");
    child("motorRestart")->click();
    EXPECT_TRUE(toastShown("Failed"));
    EXPECT_EQ(rpcCount(device->requests(), "rebootMotor"), 2);
    EXPECT_FALSE(ptz->restartBusy());
}

TEST_F(J3PageTest, OneAngleReadPerCycleTurnAndNoneOnAnotherTab)
{
    // The page opens on "Targets": its cycle turns without asking the device.
    device->clearRequests();
    for (int i = 0; i < 3; ++i)
        ptz->angleCycleTurn();
    spinEventLoop(100ms);
    EXPECT_EQ(rpcCount(device->requests(), "getMotorAngle"), 0);

    // Five quick taps: at most one read each, and a turn of the cycle reads once more.
    onPtz();
    for (int i = 0; i < 5; ++i)
        child("ptz_up")->click();
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyGetLatestPicture") == 5; }));
    ASSERT_TRUE(settled());
    const int afterTaps = rpcCount(device->requests(), "getMotorAngle");
    EXPECT_GE(afterTaps, 1);
    EXPECT_LE(afterTaps, 5);
    // Two taps started from the same shown angle send the same target.
    const QList<Json> moves = paramsOf("wyMoveMotor");
    ASSERT_EQ(moves.size(), 5);
    EXPECT_EQ(moves.at(0), moves.at(1));
    for (int turn = 1; turn <= 3; ++turn) {
        ptz->angleCycleTurn();
        ptz->angleCycleTurn(); // a read in flight: the second turn asks nothing
        ASSERT_TRUE(settled());
        EXPECT_EQ(rpcCount(device->requests(), "getMotorAngle"), afterTaps + turn);
    }

    // Back on "Targets": the cycle goes on without reads.
    page->selectTab(MotorTargetManage::tabTargets);
    ptz->angleCycleTurn();
    ptz->updateMotorAngle();
    spinEventLoop(100ms);
    EXPECT_EQ(rpcCount(device->requests(), "getMotorAngle"), afterTaps + 3);
}

TEST_F(J3PageTest, AngleReadShowsTwoDecimalsAndKeepsAMissingAngle)
{
    onPtz();
    device->setReply("getMotorAngle", Json {{"code", "200"}, {"msg", "success"}, {"data", {{"motorId2Angle", 12.3}}}});
    ptz->updateMotorAngle();
    ASSERT_TRUE(waitUntil([&] { return ptz->horizontalText() == "12.30"; }));
    EXPECT_EQ(ptz->verticalText(), "0");
    // A failed read leaves the read-outs and the cycle goes on.
    device->setReply("getMotorAngle", Json {{"code", 200}, {"msg", "success"}, {"data", Json::object()}});
    ptz->updateMotorAngle();
    ASSERT_TRUE(settled());
    EXPECT_EQ(ptz->horizontalText(), "12.30");
    device->setReply("getMotorAngle", std::nullopt);
    ptz->updateMotorAngle();
    ASSERT_TRUE(waitUntil([&] { return ptz->horizontalText() == "0.00"; }));
    EXPECT_EQ(ptz->verticalText(), "0.00");
}

TEST_F(J3PageTest, DelayedPictureOutlivesThePage)
{
    onPtz();
    child("ptz_up")->click();
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyMoveMotor") == 1; }));
    device->clearRequests();
    delete page; // closed before the follow-up: the picture is still asked for
    page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyGetLatestPicture") == 1; }));
    spinEventLoop(100ms);
    EXPECT_EQ(rpcCount(device->requests(), "getMotorAngle"), 0);
}

TEST_F(J3PageTest, DelayedPictureEndsWithTheDevicePage)
{
    onPtz();
    child("ptz_up")->click();
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyMoveMotor") == 1; }));
    spinEventLoop(20ms);
    device->clearRequests();
    // The device page closes (its session with it) before the follow-up is due.
    delete page;
    page = nullptr;
    session.reset();
    spinEventLoop(400ms);
    EXPECT_EQ(rpcCount(device->requests(), "wyGetLatestPicture"), 0);
}

TEST_F(J3PageTest, CardsFollowTheCruiseFilterAndRoles)
{
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T01", "T02"}); }));
    EXPECT_EQ(page->title(), "Target management-J3");
    // T02 is the reference point by role; both lie on path 1 (points 0 and 1).
    auto* t02 = child<QWidget>("targetCard_T02");
    QStringList texts;
    for (const QLabel* l : t02->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("ID: T02"));
    EXPECT_TRUE(texts.contains("Reference Point"));
    EXPECT_TRUE(texts.contains("Path: 1    Point: 1"));
    page->setCruiseFilter(1, 1);
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T02"}); }));
    page->setCruiseFilter(2, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return cardIds().isEmpty(); }));
    EXPECT_TRUE(child<QLabel>("noTarget")->isVisible());
    EXPECT_FALSE(child<QLineEdit>("targetSearch")->isVisible());
}

TEST_F(J3PageTest, TabsFollowAdvancedModeAndFullScreen)
{
    auto* tabs = child<KitTabs>("manageTabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "PTZ Control");
    EXPECT_EQ(tabs->currentIndex(), 1);
    appConfig->switchAdvancedMode(true);
    ASSERT_TRUE(waitUntil([&] { return page->template findChild<KitTabs*>("manageTabs")->count() == 3; }));
    page->selectTab(MotorTargetManage::tabCalibration);
    ASSERT_NE(page->factoryTab(), nullptr);
    appConfig->switchAdvancedMode(false);
    ASSERT_TRUE(waitUntil([&] { return page->factoryTab() == nullptr; }));
    EXPECT_EQ(page->shownTab(), MotorTargetManage::tabTargets);
    EXPECT_EQ(page->currentTab(), MotorTargetManage::tabCalibration);
    appConfig->switchAdvancedMode(true);
    ASSERT_TRUE(waitUntil([&] { return page->factoryTab() != nullptr; }));

    // Full screen: the pictures alone; a back gesture returns to the normal layout.
    page->setFullScreen(true);
    EXPECT_FALSE(child<QWidget>("manageTabs")->isVisible());
    page->handleBack();
    EXPECT_FALSE(page->fullScreen());
    EXPECT_EQ(pagesPopped, 0);
    page->handleBack();
    EXPECT_EQ(pagesPopped, 1);
}

// In a low window the whole page scrolls instead of laying the picture, the operation
// row, the tabs and the tab shown over each other; a tall window shows it all at once;
// full screen gives the picture the whole page at any size.
TEST_F(J3PageTest, ALowWindowScrollsThePageInsteadOfOverlapping)
{
    AppLocalizer::instance().setLanguage(Language::ru_RU);
    appConfig->switchAdvancedMode(true);
    ASSERT_TRUE(waitUntil([&] { return page->template findChild<KitTabs*>("manageTabs")->count() == 3; }));
    auto* scroll = child<QScrollArea>("pageScroll");
    ASSERT_NE(scroll, nullptr);
    for (int tab : {MotorTargetManage::tabPtz, MotorTargetManage::tabTargets, MotorTargetManage::tabCalibration}) {
        page->selectTab(tab);
        for (const QSize size : {QSize(1280, 900), QSize(640, 320)}) {
            window->resize(size);
            page->resize(size);
            ASSERT_TRUE(testsupport::waitForSettledLayout(window.get()));
            SCOPED_TRACE(testing::Message() << "tab " << tab << " at " << size.width() << "x" << size.height());
            expectColumnWithoutOverlap(page);
            EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, size.height() < 500);
        }
    }
    page->setFullScreen(true);
    ASSERT_TRUE(testsupport::waitForSettledLayout(window.get()));
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(page->roiSelector()->parentWidget()->height(), scroll->viewport()->height());
    page->setFullScreen(false);
    AppLocalizer::instance().setLanguage(Language::en_US);
}

TEST_F(J4PageTest, ALowWindowScrollsThePageInsteadOfOverlapping)
{
    AppLocalizer::instance().setLanguage(Language::ru_RU);
    auto* scroll = child<QScrollArea>("pageScroll");
    ASSERT_NE(scroll, nullptr);
    for (int tab : {MotorTargetManage::tabPtz, MotorTargetManage::tabTargets}) {
        page->selectTab(tab);
        window->resize(640, 320);
        page->resize(640, 320);
        ASSERT_TRUE(testsupport::waitForSettledLayout(window.get()));
        SCOPED_TRACE(testing::Message() << "tab " << tab);
        expectColumnWithoutOverlap(page);
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// At 500 wide (a 640 window beside the navigation) in the application's 14 px font, the
// targets and PTZ tabs fit their width in every language: nothing runs off the right.
TEST_F(J3PageTest, TheTabsFitANarrowPageInEveryLanguage)
{
    appConfig->switchAdvancedMode(true);
    ASSERT_TRUE(waitUntil([&] { return page->template findChild<KitTabs*>("manageTabs")->count() == 3; }));
    expectTabsFitNarrowPage(
        page, {MotorTargetManage::tabTargets, MotorTargetManage::tabPtz, MotorTargetManage::tabCalibration});
}

TEST_F(J4PageTest, TheTabsFitANarrowPageInEveryLanguage)
{
    expectTabsFitNarrowPage(page, {MotorTargetManage::tabTargets, MotorTargetManage::tabPtz});
}

TEST_F(Z5PageTest, SingleMotorModelRefusesTheOtherMotor)
{
    onPtz();
    EXPECT_EQ(page->motorIds(), QList<int>({2}));
    child("ptz_up")->click();
    EXPECT_TRUE(toastShown("This device does not support this operation"));
    child("ptzCenter")->click();
    ASSERT_TRUE(toastShown("Returned to reference point"));
    const QList<Json> moves = paramsOf("wyMoveMotor");
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.at(0).value("motorId", Json()), 2);
    child("setPoint0")->click();
    ASSERT_NE(ptz->zeroPointDialog(), nullptr);
    EXPECT_EQ(ptz->zeroPointDialog()->findChild<QCheckBox*>("motor1"), nullptr);
    EXPECT_EQ(ptz->zeroPointDialog()->findChild<QCheckBox*>("motor2")->text(), "Horizontal");
    ptz->zeroPointDialog()->cancelButton()->click();
}

TEST_F(J4PageTest, PtzMovesBothMotorsWithoutChecks)
{
    onPtz();
    ptz->setSpeedText("abc");
    child("ptzCenter")->click();
    ASSERT_TRUE(toastShown("Returned to reference point"));
    const QList<Json> moves = paramsOf("wyMoveMotor");
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves.at(0), (Json {{"motorId", 1}, {"angle", 0.0}, {"vel", 5.0}}));
    EXPECT_EQ(moves.at(1), (Json {{"motorId", 2}, {"angle", 0.0}, {"vel", 5.0}}));
    // No dialog: every motor of the model at once.
    child("setPoint0")->click();
    ASSERT_TRUE(toastShown("Successful"));
    EXPECT_EQ(ptz->zeroPointDialog(), nullptr);
    EXPECT_EQ(paramsOf("wySetZeroPointMotor").at(0), (Json {{"motorId", Json::array({1, 2})}}));
}

TEST_F(J4PageTest, CardsShowTagsFirstAndSetTheReferencePointAtOnce)
{
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T01", "T02"}); }));
    // T02's role is RP, which the J4 card does not show; its id stands alone.
    QStringList texts;
    for (const QLabel* l : child<QWidget>("targetCard_T02")->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("T02"));
    EXPECT_FALSE(texts.contains("Reference Point"));
    device->clearRequests();
    child<QWidget>("targetCard_T02")->findChild<QPushButton*>("refPoint")->click();
    ASSERT_TRUE(waitUntil([&] {
        for (const Json& t : device->device().targets())
            if (t.value("targetId", "") == "T02")
                return t.value("basePoint", false) == true;
        return false;
    }));
    EXPECT_EQ(rpcCount(device->requests(), "setTarget"), 1) << "no confirmation first";
    ASSERT_TRUE(waitUntil([&] {
        const QWidget* card = child<QWidget>("targetCard_T02");
        if (!card)
            return false;
        for (const QLabel* l : card->findChildren<QLabel*>()) {
            if (l->text() == "Reference Point")
                return true;
        }
        return false;
    }));
}

TEST_F(J4PageTest, NewTargetTakesTheNextFreeIdOnTheShownCamera)
{
    EXPECT_EQ(page->title(), "Target management-J4R");
    // Four targets (T01 to T04, two per camera): the next id is T_05, on camera 1 once
    // camera 1 is shown, and it is selected even when the editor is closed unsaved.
    session->attributes()->selectedCameraId(1);
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T03", "T04"}); }));
    child("addTarget")->click();
    TargetEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->findChild<QLineEdit*>("editorId")->text(), "T_05");
    QPointer<TargetEditor> alive(editor);
    // Closed from inside the event loop, where the sheet's deferred deletion runs.
    QTimer::singleShot(0, editor->sheet()->closeButton(), &QToolButton::click);
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
    ASSERT_TRUE(waitUntil([&] { return session->targets()->state().selectedTargetId == QStringLiteral("T_05"); }));
    EXPECT_EQ(rpcCount(device->requests(), "addTarget"), 0);

    // Saved: it lands on camera 1 and the ids go on counting.
    child("addTarget")->click();
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    alive = editor;
    editor->findChild<QPushButton*>("editorSave")->click();
    // Saved without a cruise path: the editor asks first.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<KitDialog*>(top); d && d->isVisible() && d->confirmButton())
                d->confirmButton()->click();
        }
        return alive.isNull();
    }));
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T03", "T04", "T_05"}); }));
    EXPECT_EQ(motortargets::nextJ4TargetId(session->targets()->state().targets), "T_06");
}

TEST_F(J4PageTest, CruiseFilterCardFetchesOnChangesAndMoves)
{
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T01", "T02"}); }));
    auto* paths = child<QComboBox>("cruisePathBox");
    ASSERT_NE(paths, nullptr);
    ASSERT_EQ(paths->count(), 2);
    EXPECT_EQ(paths->itemText(0), "Cruise Line Not Selected");
    EXPECT_EQ(paths->itemText(1), "Path1");
    EXPECT_EQ(child<QComboBox>("cruisePointBox")->count(), 1) << "no points without a path";
    EXPECT_FALSE(child("cruiseMove")->isEnabled());

    // Typing and resizing fetch nothing; a filter change fetches once. The page's own
    // first fetch is over before the count starts.
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "getCruisePaths") >= 1; }));
    spinEventLoop(100ms);
    device->clearRequests();
    child<QLineEdit>("targetSearch")->setText("T0");
    page->resize(700, 900);
    spinEventLoop(100ms);
    EXPECT_EQ(rpcCount(device->requests(), "getCruisePaths"), 0);
    page->setCruiseFilter(1, 1);
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T02"}); }));
    ASSERT_TRUE(waitUntil([&] { return page->canMoveToPoint(); }));
    EXPECT_EQ(rpcCount(device->requests(), "getCruisePaths"), 1);
    ASSERT_TRUE(waitUntil([&] { return child("cruiseMove") && child("cruiseMove")->isEnabled(); }));
    EXPECT_EQ(child<QComboBox>("cruisePointBox")->currentText(), "Point1");

    // "Move": motor 1 to the point's yAngle, then motor 2 to its xAngle.
    device->clearRequests();
    ptz->setSpeedText("oops"); // no number: 20
    child("cruiseMove")->click();
    ASSERT_TRUE(toastShown("Successful"));
    QList<Json> moves = paramsOf("wyMoveMotor");
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves.at(0), (Json {{"motorId", 1}, {"angle", 10.0}, {"vel", 20.0}}));
    EXPECT_EQ(moves.at(1), (Json {{"motorId", 2}, {"angle", 90.0}, {"vel", 20.0}}));
    spinEventLoop(150ms);
    EXPECT_EQ(rpcCount(device->requests(), "wyGetLatestPicture"), 0) << "no follow-up after success";

    // Motor 1 refused: motor 2 still goes, no toast; then a picture and a new fetch.
    refuse("wyMoveMotor");
    device->clearRequests();
    child("cruiseMove")->click();
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyGetLatestPicture") == 1; }));
    EXPECT_EQ(rpcCount(device->requests(), "wyMoveMotor"), 2);
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "getCruisePaths") == 1; }));
}

TEST_F(J3PageTest, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("WY_SCREENSHOT_DIR"))
        GTEST_SKIP() << "WY_SCREENSHOT_DIR is not set";
    shootPages("j3_");
}

TEST_F(J4PageTest, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("WY_SCREENSHOT_DIR"))
        GTEST_SKIP() << "WY_SCREENSHOT_DIR is not set";
    shootPages("j4_");
}
