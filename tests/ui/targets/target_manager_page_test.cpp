// The fixed models' target manager page offscreen against the simulated device: the
// cards of the selected camera, selecting from a card or by dragging a ROI ("setTarget"
// at the gesture's end), the search, the reference-point, initialise and delete
// confirmations, and an initialisation whose result never comes failing at the check.
#include "manager_test_support.h"
#include "support/page_registry_scope.h"

#include "app/device_page/device_views.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_button.h"
#include "kit/kit_tabs.h"
#include "ui/roi/multi_camera_roi_selector.h"
#include "ui/targets/batch_dialogs.h"
#include "ui/targets/factory_tab.h"
#include "ui/targets/target_card.h"
#include "ui/targets/target_editor.h"
#include "ui/targets/target_manager_page.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

// Puts the page in the base fixture's window with a short initialisation check, and adds helpers
// that find cards, dialogs and the editor the way a user would meet them. The tests act on widgets
// and then wait, because the effects arrive through the session and the simulated device.
class TargetManagerPageTest : public ManagerSessionTest {
protected:
    void SetUp() override
    {
        ManagerSessionTest::SetUp();
        // The window is the page's Qt parent and so owns it; a test that deletes the page itself
        // must also clear the pointer.
        page = new M4RTargetManage(scope(), {300ms, 100ms}, window.get());
        page->resize(900, 800);
        window->show();
        // The first camera's picture must be there before a test works with the ROIs on it. The
        // quiet wait that follows lets the page's opening requests finish, so they don't slip into
        // later counts.
        ASSERT_TRUE(waitUntil([&] { return page->selector()->hasPicture(0); }));
        waitForQuietDevice();
    }

    // Sorted, because `findChildren` follows the widget tree and not the ids. `mid(11)` cuts off
    // the 11 characters of "targetCard_", so "targetCard_T01" gives "T01".
    QStringList cardIds() const
    {
        QStringList ids;
        for (const QWidget* w : page->findChildren<QWidget*>()) {
            if (w->objectName().startsWith("targetCard_"))
                ids << w->objectName().mid(11);
        }
        ids.sort();
        return ids;
    }

    // Changes the simulator's status and then waits until the session has heard of it; the
    // attributes may still be empty, hence the check of `a`. The calibration tests need this
    // first, as a measuring or testing device would put its stop button in place of theirs.
    void idle()
    {
        device->setStatus("2");
        ASSERT_TRUE(waitUntil([&] {
            const auto& a = session->attributes()->state().deviceAttribute;
            return a && a->wyDeviceStatus == WyDeviceStatus::idle;
        }));
    }

    // Null when there is no such card. The waits look the card up anew on each poll instead of
    // keeping a pointer, so a list rebuilt in between does no harm.
    QWidget* card(const QString& id) const { return page->findChild<QWidget*>("targetCard_" + id); }

    // Answers the open confirmation with its confirm button.
    void confirm(const QString& expectedMessage)
    {
        // A failed ASSERT in a helper marks the test as failed but returns from the helper only.
        KitDialog* dialog = openDialog<KitDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->message(), expectedMessage);
        // The short turn of the event loop lets what the click set off run before the caller goes
        // on. The dialog may be gone by then, so it isn't touched again.
        dialog->confirmButton()->click();
        spinEventLoop(20ms);
    }

    // The editor's sheet, open after the page's "Add" or a card's "Setting".
    TargetEditor* openEditor(QPushButton* opener) const
    {
        opener->click();
        TargetEditor* editor = nullptr;
        waitUntil([&] {
            // The search covers every top-level widget, so it finds the editor wherever its sheet
            // is attached; the visibility check passes over an editor that isn't open. Null comes
            // back when none shows up in time, which callers must check.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* e = top->findChild<TargetEditor*>(); e && e->isVisible())
                    editor = e;
            }
            return editor != nullptr;
        });
        return editor;
    }

    // Reads the simulator's own store rather than the session's state, so a match proves that the
    // change reached the device.
    std::optional<Json> deviceTarget(const QString& id) const
    {
        for (const Json& t : device->device().targets()) {
            // The null default keeps an entry without an id from matching.
            if (t.value("targetId", Json()) == id.toStdString())
                return t;
        }
        return std::nullopt;
    }

    M4RTargetManage* page = nullptr;
};

TEST_F(TargetManagerPageTest, CardsFollowTheCameraSearchAndSelection)
{
    EXPECT_EQ(page->title(), "Target management-M4R");
    // The simulated device has four targets; T03 and T04 are on the second camera and stay out of
    // the list until it is chosen below.
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T01", "T02"}); }));
    page->findChild<QLineEdit*>("targetSearch")->setText("T02");
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T02"}); }));
    page->findChild<QLineEdit*>("targetSearch")->clear();
    ASSERT_TRUE(waitUntil([&] { return cardIds().size() == 2; }));

    // A tap on a card selects its target and its ROI.
    QTest::mouseClick(card("T02"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return page->selector()->gesture().selectedId() == QStringLiteral("T02"); }));

    // The other camera's targets once that camera is chosen.
    session->attributes()->selectedCameraId(1);
    // `selectedCameraId(1)` sets the camera in spite of its name. It changes the session's state,
    // not the page, and the cards have to follow from there.
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T03", "T04"}); }));
}

TEST_F(TargetManagerPageTest, DraggingARoiSendsItOnceAtTheEnd)
{
    RoiCanvas* canvas = page->selector()->canvas();
    const QRectF shown = page->selector()->gesture().shownRect();
    const RoiEntry entry = page->selector()->gesture().entries().first();
    // Turns a point of the 640x480 picture into a canvas pixel, allowing for where and how large
    // the picture is drawn. Drawn 320 wide from x = 10, picture x 320 lands at 10 + 320 * 320 /
    // 640 = 170.
    const auto at = [&](const QPointF& p) {
        return QPointF(shown.left() + p.x() * shown.width() / 640, shown.top() + p.y() * shown.height() / 480)
            .toPoint();
    };
    // From here on the count covers this gesture alone.
    device->clearRequests();
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(entry.rect.center()));
    // Built by hand so that it says the left button is held: a move has no button of its own, and
    // the pressed ones go in the second button argument. Without that it would be a plain hover
    // and not a drag.
    QMouseEvent move(QEvent::MouseMove, at(entry.rect.center() + QPointF(30, 10)), canvas->mapToGlobal(QPoint()),
        Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(entry.rect.center() + QPointF(30, 10)));
    ASSERT_TRUE(waitUntil([&] { return testsupport::rpcCount(device->requests(), "setTarget") == 1; }));
    // The drag also selects the target, although no card was tapped.
    ASSERT_TRUE(waitUntil([&] { return session->targets()->state().selectedTargetId == entry.id; }));
    // The mark can be read only from the card's style sheet, so a change to the width of its
    // border has to be made here too.
    ASSERT_TRUE(waitUntil([&] { return card(entry.id) && card(entry.id)->styleSheet().contains("2px"); }))
        << "the card of the dragged ROI is marked";
}

TEST_F(TargetManagerPageTest, ConfirmedInitialisationWithoutResultFailsAtTheCheck)
{
    // Both settings are needed. With no result, the check goes by the target's `initTs`, and a
    // clock 60 s behind keeps that older than the request; with the right time the check would
    // find a success.
    device->device().setRefPointResultDelayMs(-1);
    device->device().setClockDriftMs(-60000);
    ASSERT_TRUE(waitUntil([&] { return card("T01") != nullptr; }));
    card("T01")->findChild<KitButton*>("initialize")->click();
    confirm("Are you sure to initialize target T01?");
    // The running state must show first, so that "Init failed" below is known to come from this
    // attempt.
    ASSERT_TRUE(waitUntil([&] { return card("T01") && card("T01")->findChild<QWidget*>("initializing"); }));
    ASSERT_TRUE(waitUntil([&] {
        // Card and button may each be missing at some moment of the poll, so both are tested
        // before the text is read.
        const auto* button = card("T01") ? card("T01")->findChild<KitButton*>("initialize") : nullptr;
        return button && button->text() == "Init failed";
    }));
}

TEST_F(TargetManagerPageTest, ReferencePointAndDeleteGoToTheDevice)
{
    ASSERT_TRUE(waitUntil([&] { return card("T01") && card("T02"); }));
    card("T01")->findChild<KitButton*>("refPoint")->click();
    confirm("Set T01 as Reference Point?");
    // Waits on the device's own copy of T01; the loop answers with that target's flag, and with
    // false if T01 isn't there.
    ASSERT_TRUE(waitUntil([&] {
        for (const Json& t : device->device().targets())
            if (t.value("targetId", "") == "T01")
                return t.value("basePoint", false) == true;
        return false;
    }));
    // The page must follow as well: the button now offers the opposite action, which it can only
    // do once the new state has come back to the card.
    ASSERT_TRUE(waitUntil(
        [&] { return card("T01") && card("T01")->findChild<KitButton*>("refPoint")->text() == "Unset Ref. Point"; }));

    // Looked up again, since the reference point change may have rebuilt the cards.
    ASSERT_TRUE(waitUntil([&] { return card("T02") != nullptr; }));
    card("T02")->findChild<KitButton*>("delete")->click();
    confirm("Are you sure to delete target \"T02\"? This operation is irrevocable.");
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T01"}); }));
}

TEST_F(TargetManagerPageTest, EditorAddsATargetAndSelectsIt)
{
    ASSERT_TRUE(waitUntil([&] { return cardIds().size() == 2; }));
    TargetEditor* editor = openEditor(page->findChild<QPushButton*>("addTarget"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->sheet()->titleLabel()->text(), "Add Target");
    // Becomes null when the editor is destroyed, which is how the test sees that the panel closed
    // by itself. The plain pointers below must not be used after that.
    QPointer<TargetEditor> alive(editor);
    auto* id = editor->findChild<QLineEdit*>("editorId");
    auto* save = editor->findChild<QPushButton*>("editorSave");
    EXPECT_EQ(save->text(), "Create");
    // The test leaves the distance and the model as they are, so these defaults go into the saved
    // target; the model is checked again at the end.
    EXPECT_EQ(editor->findChild<QLineEdit*>("editorDistance")->text(), "50.0");
    EXPECT_EQ(editor->findChild<QPushButton*>("editorModel")->text(), "RA4");

    // Checks stop the save and keep the panel; nothing reaches the device.
    device->clearRequests();
    // Each row is stopped by a different rule: a hyphen in the id, an id already in use, an empty
    // altitude, and a weight just over the top of its range from 0 to 1.
    const struct {
        QString id;
        QString altitude;
        QString weight;
        QString message;
    } refused[] = {
        {"T-9", "0", "", "Target ID may only contain letters, numbers, and underscores"},
        {"T01", "0", "", "Target ID already exists, please use another one"},
        {"T09", "", "", "Invalid altitude difference"},
        {"T09", "0", "1.01", "Fill light weight must be a number between 0 and 1"},
    };
    // The three fields are set anew for each row, so nothing from the row before can cause the
    // message.
    for (const auto& c : refused) {
        id->setText(c.id);
        editor->findChild<QLineEdit*>("editorAltitude")->setText(c.altitude);
        editor->findChild<QLineEdit*>("editorWeight")->setText(c.weight);
        save->click();
        EXPECT_TRUE(toastShown(c.message)) << c.message.toStdString();
    }
    EXPECT_EQ(testsupport::rpcCount(device->requests(), "addTarget"), 0);

    // The id field still holds "T09" from the last refused row, so only the altitude and the
    // weight need new values. A negative altitude difference is allowed.
    editor->findChild<QLineEdit*>("editorAltitude")->setText("-1.5");
    editor->findChild<QLineEdit*>("editorWeight")->setText("0.25");
    save->click();
    save->click(); // busy: a second tap does nothing
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); })) << "the panel closes after the save";
    // Counted after the panel has closed, so a request from the second tap would show up here.
    EXPECT_EQ(testsupport::rpcCount(device->requests(), "addTarget"), 1);
    const std::optional<Json> added = deviceTarget("T09");
    ASSERT_TRUE(added.has_value());
    // The device receives the altitude as the number -1.5 and not as the text that was typed.
    EXPECT_EQ(added->value("heightDiff", Json()), -1.5);
    EXPECT_EQ(added->value("targetModel", Json()), "RA4");
    ASSERT_TRUE(waitUntil([&] { return session->targets()->state().selectedTargetId == QStringLiteral("T09"); }));
    ASSERT_TRUE(waitUntil([&] { return card("T09") != nullptr; }));
}

TEST_F(TargetManagerPageTest, EditorSavesAChangeAndStaysOpenWhenRefused)
{
    ASSERT_TRUE(waitUntil([&] { return card("T01") != nullptr; }));
    TargetEditor* editor = openEditor(card("T01")->findChild<QPushButton*>("targetSetting"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->sheet()->titleLabel()->text(), "Target Setting");
    // An existing target keeps its id; the editor offers it for reading only.
    EXPECT_TRUE(editor->findChild<QLineEdit*>("editorId")->isReadOnly());
    auto* save = editor->findChild<QPushButton*>("editorSave");
    editor->findChild<QLineEdit*>("editorDistance")->setText("42.5");

    // A refused save: the failure toast, the panel stays open and can save again.
    device->faults().refusalCode = QStringLiteral("500");
    device->faults().errorText = QStringLiteral("disk full");
    // Limits the refusal to the save, so the page's other requests still succeed while the fault
    // is set.
    device->faults().onlyMethods = {QStringLiteral("setTarget")};
    save->click();
    EXPECT_TRUE(toastShown("Failed to save target: disk full"));
    // The toast can appear while the save is still winding up, so the state of the button means
    // something only once the editor is no longer busy.
    ASSERT_TRUE(waitUntil([&] { return !editor->busy(); }));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(save->isEnabled());

    // Without a refusal code the next save is accepted, even though the error text stays set.
    device->faults().refusalCode.reset();
    device->faults().onlyMethods.clear();
    QPointer<TargetEditor> alive(editor);
    save->click();
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
    // The distance isn't typed again, so 42.5 on the device also shows that the refused save kept
    // the input.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<Json> t = deviceTarget("T01");
        return t && t->value("actualMeasureDistance", Json()) == 42.5;
    }));
}

TEST_F(TargetManagerPageTest, AdvancedModeAddsTheCalibrationTab)
{
    // Calibration testing is offered only on an idle device.
    idle();
    auto* tabs = page->findChild<KitTabs*>("manageTabs");
    auto* exit = page->findChild<QPushButton*>("exitCalibration");
    EXPECT_FALSE(tabs->isVisible());
    // The calibration tab doesn't exist until it is chosen; it isn't merely hidden. The ASSERT
    // right after `setCurrentIndex(1)` relies on its being built within that call.
    EXPECT_EQ(page->factoryTab(), nullptr);

    appConfig->switchAdvancedMode(true);
    ASSERT_TRUE(waitUntil([&] { return tabs->isVisible(); }));
    EXPECT_EQ(tabs->tabText(0), "Targets");
    EXPECT_EQ(tabs->tabText(1), "Calibration");
    tabs->setCurrentIndex(1);
    ASSERT_NE(page->factoryTab(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->factoryTab()->isVisible(); }));
    // The list is hidden but not destroyed here, so the search field can still be found.
    EXPECT_FALSE(page->findChild<QLineEdit*>("targetSearch")->isVisible());

    // Calibration mode: the floating exit and the calibration test.
    session->attributes()->updateFactoryCalibrationMode(true);
    ASSERT_TRUE(waitUntil([&] { return exit->isVisible(); }));
    // The operation row is rebuilt on the change; the old buttons go with the next events.
    const auto stateText = [&] { return page->findChild<QPushButton*>("stateButton")->text(); };
    // The button is looked up by name on every poll. A kept pointer would belong to the row that
    // is being replaced.
    EXPECT_TRUE(waitUntil([&] { return stateText() == "Calibration Testing"; })) << stateText().toStdString();
    page->setFullScreen(true);
    // Calibration mode is still on; full screen alone hides the button, and it does so within the
    // call.
    EXPECT_FALSE(exit->isVisible());
    EXPECT_EQ(page->factoryTab(), nullptr) << "the full-screen layout shows the pictures alone";
    page->setFullScreen(false);

    // Advanced mode off: the list, no tabs, no floating button, the test stays.
    appConfig->switchAdvancedMode(false);
    // Turning advanced mode off destroys the calibration tab but leaves calibration mode on in the
    // session, which is why the state button keeps its text.
    ASSERT_TRUE(waitUntil([&] { return !tabs->isVisible() && page->factoryTab() == nullptr; }));
    EXPECT_FALSE(exit->isVisible());
    EXPECT_TRUE(page->findChild<QLineEdit*>("targetSearch")->isVisible());
    EXPECT_TRUE(waitUntil([&] { return stateText() == "Calibration Testing"; })) << stateText().toStdString();
    appConfig->switchAdvancedMode(true);
    ASSERT_TRUE(waitUntil([&] { return page->factoryTab() != nullptr; })) << "the chosen tab is kept";
    // `click()` works on any enabled button, shown or not, so there is no need to wait for it to
    // reappear. It also ends calibration mode, which has been on since the middle of the test.
    exit->click();
    ASSERT_TRUE(waitUntil([&] { return !session->attributes()->state().isFactoryCalibrationMode; }));
}

TEST_F(TargetManagerPageTest, RefusedCalibrationTestFails)
{
    idle();
    session->attributes()->updateFactoryCalibrationMode(true);
    // A lookup and not a pointer, because the operation row is rebuilt when the mode changes.
    auto stateButton = [&] { return page->findChild<QPushButton*>("stateButton"); };
    ASSERT_TRUE(waitUntil([&] { return stateButton()->text() == "Calibration Testing"; }));
    device->faults().refusalCode = QStringLiteral("500");
    device->faults().errorText = QStringLiteral("busy");
    // Only the test is refused. The picture request must get through for the count below to reach
    // 1.
    device->faults().onlyMethods = {QStringLiteral("wyTest")};
    waitForQuietDevice(); // the mode change's own pictures
    device->clearRequests();
    stateButton()->click();
    EXPECT_TRUE(toastShown("Failed"));
    ASSERT_TRUE(waitUntil([&] { return testsupport::rpcCount(device->requests(), "wyGetLatestPicture") == 1; }))
        << "the picture is asked for all the same";
    // The request names a stand-alone "calibration" target instead of one from the list.
    const Json sent = device->rpcRequests("wyTest").first().params;
    EXPECT_EQ(sent["cameraTargets"][0]["targets"][0]["targetId"], "calibration");

    // The same button is used again, so the refusal must not have left it blocked.
    device->faults().refusalCode.reset();
    stateButton()->click();
    EXPECT_TRUE(toastShown("Entered Testing"));
}

TEST_F(TargetManagerPageTest, TheCalibrationPictureBelongsToTheDevicePage)
{
    // The view closes, then also the device page, with another device opened at once on the
    // shared device client.
    std::unique_ptr<devicesim::DeviceSimulator> other
        = testsupport::startQuietDevice(QStringLiteral("WY-M4R-0002"), QStringLiteral("M4R"));
    ASSERT_NE(other, nullptr);
    // The order matters: the second round destroys the page and the session and points the client
    // at the other device, so nothing could run after it.
    for (const bool pageCloses : {false, true}) {
        SCOPED_TRACE(pageCloses ? "device page closed" : "view closed");
        // A child of the window and not of the page, so the first round can close it while the
        // page lives on.
        QPointer<QWidget> view = new QWidget(window.get());
        device->clearRequests();
        // A QCoro task starts running when it is called, not when it is awaited. The test request
        // therefore goes out during the wait below, and the view is deleted while the task is
        // still unfinished.
        QCoro::Task<> test = runCalibrationTest(view, scope(), 0, QRectF(40, 40, 80, 60), 200ms);
        ASSERT_TRUE(waitUntil([&] { return testsupport::rpcCount(device->requests(), "wyTest") == 1; }));
        delete view.data();
        if (pageCloses) {
            // The page goes before the session it works on. Only then is the client pointed at the
            // other device, so the task resumes with its page gone and the client already in use
            // elsewhere.
            delete page;
            page = nullptr;
            session.reset();
            api.rebase(other->baseUrl());
        }
        runTask(std::move(test));
        // A later call of the same client arrives after anything the test sent.
        runTask(api.getSysTime());
        if (pageCloses) {
            // Both devices are checked: a picture asked for through the moved client would land on
            // the other one, and one sent to the old address on the first.
            EXPECT_EQ(testsupport::rpcCount(other->requests(), "wyGetLatestPicture"), 0);
            EXPECT_EQ(testsupport::rpcCount(device->requests(), "wyGetLatestPicture"), 0);
        } else {
            EXPECT_TRUE(waitUntil([&] { return testsupport::rpcCount(device->requests(), "wyGetLatestPicture") == 1; }))
                << "asked for after the view closed";
        }
    }
}

TEST_F(TargetManagerPageTest, SettingsMenuOpensThePanelsAndAsksForPicturesAfterASave)
{
    // The panels answer as saved at once.
    const testsupport::PageRegistryScope registry;
    QStringList opened;
    PageRegistry& views = PageRegistry::instance();
    views.set(deviceviews::lightSettings, [&](const SettingsPanelArg& arg) -> QWidget* {
        opened << "light";
        arg.onSaved();
        return nullptr;
    });
    views.set(deviceviews::cameraSettings, [&](const CameraSettingsArg& arg) -> QWidget* {
        opened << QStringLiteral("camera%1").arg(arg.cameraId);
        arg.onSaved();
        return nullptr;
    });
    views.set(deviceviews::watermarkSettings, [&](const SettingsPanelArg& arg) -> QWidget* {
        opened << "watermark";
        arg.onSaved();
        return nullptr;
    });
    const auto entries = [](QMenu* menu) {
        QStringList names;
        for (const QAction* a : menu->actions())
            names << a->objectName();
        return names;
    };
    // Triggering an action from code doesn't close its menu as a tap would, so the menu is closed
    // here. An unknown name triggers nothing, and the missing entry then shows in `opened`.
    const auto trigger = [](QMenu* menu, const QString& name) {
        for (QAction* a : menu->actions()) {
            if (a->objectName() == name)
                a->trigger();
        }
        menu->close();
    };

    QMenu* menu = page->showSettingsMenu();
    // The watermark entry is absent until advanced mode is turned on further down.
    EXPECT_EQ(entries(menu), QStringList({"menuLight", "menuCamera"}));
    EXPECT_EQ(menu->actions().first()->text(), "Light Settings");
    device->clearRequests();
    trigger(menu, "menuLight");
    // One save asks for two pictures, one for each camera.
    ASSERT_TRUE(waitUntil([&] { return testsupport::rpcCount(device->requests(), "wyGetLatestPicture") == 2; }));

    appConfig->switchAdvancedMode(true);
    session->attributes()->selectedCameraId(1);
    // The mode and camera changes may send requests of their own; these get time to go out before
    // the count starts again.
    spinEventLoop(300ms);
    device->clearRequests();
    menu = page->showSettingsMenu();
    EXPECT_EQ(entries(menu), QStringList({"menuLight", "menuCamera", "menuWatermark"}));
    trigger(menu, "menuCamera");
    trigger(page->showSettingsMenu(), "menuWatermark");
    EXPECT_EQ(opened, QStringList({"light", "camera1", "watermark"}));
    // Two saves times two cameras make 4. Waiting for at least 4 and then a little longer lets a
    // surplus request arrive, which the exact comparison at the end would catch.
    ASSERT_TRUE(waitUntil([&] { return testsupport::rpcCount(device->requests(), "wyGetLatestPicture") >= 4; }));
    spinEventLoop(200ms);
    EXPECT_EQ(testsupport::rpcCount(device->requests(), "wyGetLatestPicture"), 4) << "two cameras after each save";
}

TEST_F(TargetManagerPageTest, BackGestureLeavesFullScreenBeforeThePage)
{
    // The back gesture is the release of the mouse's back button, sent straight to the page
    // without a press before it.
    const auto back = [&] {
        QMouseEvent release(
            QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::BackButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page, &release);
    };
    page->setFullScreen(true);
    back();
    EXPECT_FALSE(page->fullScreen());
    // The first gesture is used up by leaving full screen, so the page must not have been popped
    // yet; the second one pops it.
    EXPECT_EQ(pagesPopped, 0);
    back();
    EXPECT_EQ(pagesPopped, 1);

    // The fixture only counts the pops, so the page is still there for the Escape key. The count
    // staying at 1 shows that the key left full screen and nothing more.
    page->setFullScreen(true);
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_FALSE(page->fullScreen());
    EXPECT_EQ(pagesPopped, 1);
}

// In a low window the whole page scrolls instead of laying its parts over each other,
// with the list or the calibration tab keeping room to be used; a tall window shows it
// all at once. The floating buttons follow the page's size.
TEST_F(TargetManagerPageTest, ALowWindowScrollsThePageAndTheFloatingButtonsFollowIt)
{
    // The exit button waited for below appears in calibration mode, which the tests enter from an
    // idle device.
    idle();
    AppLocalizer::instance().setLanguage(Language::ru_RU);
    auto* scroll = page->findChild<QScrollArea*>("pageScroll");
    auto* exit = page->findChild<QPushButton*>("exitCalibration");
    auto* fullScreen = page->findChild<QToolButton*>("fullScreen");
    appConfig->switchAdvancedMode(true);
    session->attributes()->updateFactoryCalibrationMode(true);
    ASSERT_TRUE(waitUntil([&] { return exit->isVisible(); }));
    for (int tab : {0, 1}) {
        page->selectTab(tab);
        // The low window comes between two tall ones, so the layout has to shrink and then
        // recover.
        for (const QSize size : {QSize(1280, 900), QSize(640, 320), QSize(900, 760)}) {
            window->resize(size);
            page->resize(size);
            ASSERT_TRUE(testsupport::waitForSettledLayout(window.get()));
            SCOPED_TRACE(testing::Message() << "tab " << tab << " at " << size.width() << "x" << size.height());
            expectColumnWithoutOverlap(page);
            // A maximum above 0 means there is something to scroll. The comparison works both
            // ways: at a height of 320 the page must scroll, at 760 and 900 it must not.
            EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, size.height() < 500);
            // The list is reached through the parent of its search field, the calibration tab
            // through the page.
            QWidget* list = tab == 0 ? page->findChild<QLineEdit*>("targetSearch")->parentWidget()
                                     : static_cast<QWidget*>(page->factoryTab());
            ASSERT_NE(list, nullptr);
            // Holds even when the page is only 320 high, since the page scrolls and the list isn't
            // squeezed.
            EXPECT_GE(list->height(), 200);
            EXPECT_TRUE(page->rect().contains(exit->geometry()));
            // The full-screen button floats over the pictures and not over the page, so its place
            // is measured against its own parent.
            const QWidget* roi = fullScreen->parentWidget();
            EXPECT_TRUE(roi->rect().contains(fullScreen->geometry()));
            // The button's left edge stays within 60 pixels of the right side: in an area 640 wide
            // it must lie beyond 580. A button left behind when the area grew would fail here.
            EXPECT_GT(fullScreen->geometry().left(), roi->width() - 60);
        }
    }
    // The language is shared by the whole process, and other tests in this suite compare English
    // texts.
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// At 500 wide (a 640 window beside the navigation) in the application's 14 px font, the
// list and the calibration tab fit their width in every language.
TEST_F(TargetManagerPageTest, TheTabsFitANarrowPageInEveryLanguage)
{
    idle();
    // Without advanced mode there is no second tab to measure.
    appConfig->switchAdvancedMode(true);
    expectTabsFitNarrowPage(page, {0, 1});
}

// Draws the manager, its calibration tab, a batch dialog and the target editor in
// English, simplified and traditional Chinese and Russian, at 640x320, 900x760 and 1280x900.
// Skipped unless WY_SCREENSHOT_DIR names a folder for the pictures.
TEST_F(TargetManagerPageTest, ScreenshotsOfThePage)
{
    if (qEnvironmentVariableIsEmpty("WY_SCREENSHOT_DIR"))
        GTEST_SKIP() << "WY_SCREENSHOT_DIR is not set";
    const QString dir = qEnvironmentVariable("WY_SCREENSHOT_DIR");
    QDir().mkpath(dir);
    idle();
    const auto shoot = [&](const QString& name) {
        // Gives a dialog or tab that has just opened time to be laid out and painted before it is
        // captured.
        spinEventLoop(300ms);
        window->grab().save(QDir(dir).filePath(name + ".png"));
    };
    for (Language language : {Language::en_US, Language::zh_CN, Language::zh_HK, Language::ru_RU}) {
        AppLocalizer::instance().setLanguage(language);
        const QString tag = language == Language::en_US ? "en"
            : language == Language::zh_CN               ? "zh"
            : language == Language::zh_HK               ? "hk"
                                                        : "ru";
        // Every size yields four pictures, named by view, language and size, such as
        // "manager_en_640x320.png".
        for (const QSize windowSize : {QSize(640, 320), QSize(900, 760), QSize(1280, 900)}) {
            window->resize(windowSize);
            page->resize(windowSize);
            const QString size = QStringLiteral("%1x%2").arg(windowSize.width()).arg(windowSize.height());
            // The round before leaves advanced mode on, so it is turned off here for the first
            // picture to show the plain list.
            appConfig->switchAdvancedMode(false);
            shoot("manager_" + tag + "_" + size);
            BatchOperationDialog* batch = page->showBatchInitializeDialog();
            batch->setRow("T02", true);
            shoot("batch_" + tag + "_" + size);
            // Dismissed before the editor opens, so that the two don't end up in one picture.
            batch->dismiss();
            TargetEditor* editor = page->openEditor(QStringLiteral("T01"));
            shoot("editor_" + tag + "_" + size);
            editor->sheet()->dismiss();
            appConfig->switchAdvancedMode(true);
            session->attributes()->updateFactoryCalibrationMode(true);
            page->selectTab(1);
            shoot("factory_" + tag + "_" + size);
            // Calibration mode and the chosen tab both outlast a round, and the page remembers its
            // tab even while advanced mode is off. They are reset so that the next size starts
            // from the list.
            session->attributes()->updateFactoryCalibrationMode(false);
            page->selectTab(0);
        }
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
}
