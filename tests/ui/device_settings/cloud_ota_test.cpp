// The cloud uplink popup and the firmware update page offscreen: the simulated device
// holds the uplink slots and their state, the simulated platform the firmware packages
// and the roll-out of a new firmware.
#include "settings_fixture.h"

#include "kit/kit_bottom_sheet.h"
#include "kit/kit_button.h"
#include "kit/kit_cell.h"
#include "kit/kit_switch.h"
#include "ui/device_settings/cloud_connection_settings.h"
#include "ui/device_settings/cloud_slot_editor.h"
#include "ui/device_settings/ota_update_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>

namespace {

// The bodies the device received on POST "/api/config/cloud".
QList<Json> cloudWrites(const devicesim::DeviceSimulator& sim)
{
    // The page also reads from this path, so the method has to be compared as well. The bodies
    // keep the order of the simulator's request list, which lets a test take the last one as the
    // newest write.
    QList<Json> out;
    for (const auto& r : sim.requests()) {
        if (r.httpMethod == QLatin1String("POST") && r.path == QLatin1String("/api/config/cloud")) {
            out << r.json;
        }
    }
    return out;
}

} // namespace

// ---- the cloud uplink page -------------------------------------------------------------------

class CloudPageTest : public SettingsTest {
protected:
    // Opens the page and returns once its first read has ended, whether it succeeded or not. The
    // default poll of one hour keeps status polls out of tests that do not ask for them. EXPECT is
    // used because a fatal ASSERT cannot stand in a function that returns a value.
    CloudConnectionSettings* page(bool advanced, std::chrono::milliseconds poll = std::chrono::hours(1))
    {
        auto* view = show(new CloudConnectionSettings(api, advanced, poll));
        EXPECT_TRUE(waitUntil([&] { return !view->controller().loading(); }));
        return view;
    }
};

// Follows one edit of each slot from the widgets through the controller's config to the single
// body the device receives, then checks that neither password reached the log.
TEST_F(CloudPageTest, AdvancedModeEditsBothSlotsAndSavesThemInOneWrite)
{
    CloudConnectionSettings* view = page(true);
    const CloudSettingsController& ctl = view->controller();
    EXPECT_EQ(view->saveStatus()->text(), QStringLiteral("Saved"));
    ASSERT_NE(view->slotEditor(1), nullptr);
    EXPECT_EQ(view->slotEditor(2), nullptr) << "slot 2 is off on the device";
    ASSERT_NE(view->slotBadge(1), nullptr);
    EXPECT_EQ(view->slotBadge(1)->text(), QStringLiteral("Connected"));
    EXPECT_EQ(view->slotBadge(2), nullptr) << "a disabled slot shows no badge";

    // Slot 1 is on the maker platform: only the gateway choice; its host is neither gateway.
    CloudSlotEditor* first = view->slotEditor(1);
    EXPECT_EQ(first->platformChoice()->currentText(), QStringLiteral("Tarvelin"));
    // A host that matches neither gateway is shown as the `false` choice. Showing it writes
    // nothing, since the status above is still "Saved"; only the click below replaces host and
    // port.
    EXPECT_TRUE(first->gatewayChoice(false)->isChecked());
    first->gatewayChoice(true)->click();
    EXPECT_EQ(ctl.config()->cloud1.host, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(ctl.config()->cloud1.port, 1885);
    EXPECT_EQ(view->saveStatus()->text(), QStringLiteral("Changed"));

    // Slot 2 switched on, as a standard broker with its own fields.
    view->slotSwitch(2)->click();
    ASSERT_TRUE(waitUntil([&] { return view->slotEditor(2) != nullptr; }));
    CloudSlotEditor* second = view->slotEditor(2);
    // Emits the signal a user's pick would emit; `setCurrentIndex()` alone does not send
    // `activated`. Index 0 is the standard broker.
    second->platformChoice()->activated(0); // "StdMqtt"
    spinEventLoop(50ms);
    // The editor is fetched again after the platform change, because the fields differ by platform
    // and the earlier pointer may no longer be the editor on show.
    second = view->slotEditor(2);
    ASSERT_NE(second->field("hostInput"), nullptr);
    second->field("hostInput")->clear();
    QTest::keyClicks(second->field("hostInput"), QStringLiteral("broker.local"));
    second->field("portInput")->clear();
    QTest::keyClicks(second->field("portInput"), QStringLiteral("abc"));
    // Text that is no number does not reach the config: the port stays 1883 while the field keeps
    // "abc", so the user can go on correcting it.
    EXPECT_EQ(ctl.config()->cloud2.port, 1883);
    EXPECT_EQ(second->field("portInput")->text(), QStringLiteral("abc")) << "the port field is not refilled";
    second->field("keepAliveInput")->clear();
    QTest::keyClicks(second->field("keepAliveInput"), QStringLiteral("007"));
    // Unlike the port, this field is rewritten to the number it was read as: "007" becomes "7",
    // and the write below carries 7 seconds.
    EXPECT_EQ(second->field("keepAliveInput")->text(), QStringLiteral("7"));
    second->field("passwordInput")->setText(QString());
    QTest::keyClicks(second->field("passwordInput"), QStringLiteral("mqtt-secret-9"));
    EXPECT_EQ(second->field("passwordInput")->echoMode(), QLineEdit::Password);

    // Empties the log so that the loop at the end looks at what was logged from the save on.
    clearLogs();
    EXPECT_TRUE(runTask(view->controller().save()));
    EXPECT_EQ(view->saveStatus()->text(), QStringLiteral("Saved"));
    const QList<Json> writes = cloudWrites(*device);
    // Both slots travel in one body, so two edited slots must not give two writes.
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0]["cloud1"]["host"], "127.0.0.2");
    EXPECT_EQ(writes[0]["cloud1"]["password"], "sim-mqtt-pass") << "what no editor touched goes back";
    EXPECT_EQ(writes[0]["cloud2"]["platform_connect"], "StdMqtt");
    EXPECT_EQ(writes[0]["cloud2"]["enabled"], true);
    EXPECT_EQ(writes[0]["cloud2"]["host"], "broker.local");
    // The number in the field is sent as a duration object with whole seconds and nanoseconds.
    EXPECT_EQ(writes[0]["cloud2"]["keep_alive"], Json::parse(R"({"secs":7,"nanos":0})"));
    EXPECT_EQ(writes[0]["cloud2"]["password"], "mqtt-secret-9");
    // Covers the password typed for slot 2 as well as the one that was read from the device and
    // sent back for slot 1.
    for (const LogMessage& entry : AppLog::historyLogs()) {
        EXPECT_FALSE(entry.message.contains(QStringLiteral("mqtt-secret-9"))) << entry.message.toStdString();
        EXPECT_FALSE(entry.message.contains(QStringLiteral("sim-mqtt-pass"))) << entry.message.toStdString();
    }
}

// The device's error text repeats the password just typed. It has to be masked in the controller's
// error and in each log entry, by both ways a save can fail.
TEST_F(CloudPageTest, ARefusalQuotingTheTypedPasswordShowsItMaskedEverywhere)
{
    CloudConnectionSettings* view = page(false);
    view->slotSwitch(2)->click();
    // Basic mode offers the standard broker's fields as soon as the slot is on, so no platform has
    // to be picked. The editor is tested first because it does not exist until then.
    ASSERT_TRUE(waitUntil([&] { return view->slotEditor(2) && view->slotEditor(2)->field("passwordInput"); }));
    QLineEdit* password = view->slotEditor(2)->field("passwordInput");
    password->clear();
    // The password contains spaces, and the checks look for its middle word. Masking only the
    // first or last word would therefore still be noticed.
    QTest::keyClicks(password, QStringLiteral("open sesame 42"));
    // The first case is a refusal code with no HTTP status set, the second an HTTP 502 without a
    // refusal code.
    const struct {
        const char* what;
        std::optional<QString> refusalCode;
        int httpStatus;
    } failures[] = {{"a refusal", QStringLiteral("500"), 0}, {"an HTTP error", std::nullopt, 502}};
    for (const auto& f : failures) {
        // Both fields are set in each turn, so the second turn also clears the refusal code left
        // by the first.
        device->faults().refusalCode = f.refusalCode;
        device->faults().httpStatus = f.httpStatus;
        device->faults().errorText = QStringLiteral("broker refused password open sesame 42 for user sim");
        // Limits the fault to the write; other requests are answered as usual.
        device->faults().onlyMethods = {QStringLiteral("POST /api/config/cloud")};
        // Without this, the second turn could find the masked text logged by the first and pass on
        // it.
        clearLogs();
        EXPECT_FALSE(runTask(view->controller().save())) << f.what;
        ASSERT_TRUE(view->controller().saveError()) << f.what;
        EXPECT_FALSE(view->controller().saveError()->contains(QStringLiteral("sesame"))) << f.what;
        bool quoted = false;
        for (const LogMessage& entry : AppLog::historyLogs()) {
            EXPECT_FALSE(entry.message.contains(QStringLiteral("sesame"))) << entry.message.toStdString();
            // Only the password may be replaced: "password open sesame 42 for user sim" has to
            // appear as "password *** for user sim" in at least one entry.
            quoted = quoted || entry.message.contains(QStringLiteral("broker refused password *** for user sim"));
        }
        EXPECT_TRUE(quoted) << f.what << ": the rest of the device's text is kept";
    }
}

TEST_F(CloudPageTest, BasicModeShowsSlotTwoAsAStandardBrokerAndKeepsSlotOne)
{
    CloudConnectionSettings* view = page(false);
    EXPECT_EQ(view->slotSwitch(1), nullptr);
    EXPECT_EQ(view->controller().config()->cloud2.platformConnect, QStringLiteral("StdMqtt"));
    // Goes past the widgets and asks the controller directly, to show that the controller itself
    // drops changes to slot 1 in basic mode, not just the missing switch.
    view->controller().update(1, [](const CloudConnectionConfig& c) {
        CloudConnectionConfig next = c;
        next.host = QStringLiteral("elsewhere");
        return next;
    });
    EXPECT_FALSE(view->controller().hasChanges()) << "slot 1 is not edited in basic mode";
    view->slotSwitch(2)->click();
    ASSERT_TRUE(waitUntil([&] { return view->slotEditor(2) != nullptr; }));
    EXPECT_EQ(view->slotEditor(2)->platformChoice(), nullptr) << "no platform list in basic mode";
    // The expected value goes through the same parse and serialise steps as the page's own write.
    // Comparing with the raw JSON could differ in form although no setting changed. It is taken
    // before the save alters the device's config.
    const Json asRead = CloudConnectionConfig::fromJson(device->device().cloudConfig()["cloud1"]).toJson();
    EXPECT_TRUE(runTask(view->controller().save()));
    const Json written = cloudWrites(*device).last();
    EXPECT_EQ(written["cloud1"], asRead);
    EXPECT_EQ(written["cloud1"]["host"], "127.0.0.1");
}

// After a failed read the page shows defaults. Writing them would overwrite the device's real
// settings, so each way to save has to be closed.
TEST_F(CloudPageTest, NothingIsWrittenAfterAFailedRead)
{
    // The fault is set before the page is opened, because opening it starts the read.
    device->faults().httpStatus = 500;
    device->faults().onlyMethods = {QStringLiteral("GET /api/config/cloud")};
    CloudConnectionSettings* view = page(false, 50ms);
    EXPECT_TRUE(toastShown(QStringLiteral("failed")));
    EXPECT_TRUE(view->controller().loadFailed());
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_FALSE(view->controller().polling());
    // The switch still works after the failed read, which gives the save below a changed config to
    // refuse.
    view->slotSwitch(2)->click();
    ASSERT_TRUE(waitUntil([&] { return view->slotEditor(2) != nullptr; }));
    EXPECT_EQ(view->controller().config()->cloud2.platformConnect, QStringLiteral("Tarvelin")) << "the defaults shown";
    // `click()` does nothing on a disabled button, so the save is also called directly to show
    // that the controller refuses by itself.
    view->saveButton()->click();
    EXPECT_FALSE(runTask(view->controller().save()));
    // 200 ms is four poll intervals of 50 ms. A poll that was still running would add to the
    // request count, which must stay at the one failed read.
    spinEventLoop(200ms);
    EXPECT_TRUE(cloudWrites(*device).isEmpty());
    EXPECT_EQ(device->requests().size(), 1) << "and no status poll";
}

TEST_F(CloudPageTest, BadgesFollowThePollAndARefusedSaveShowsFailedUntilASuccess)
{
    // A poll of 100 ms instead of the default hour, so that the badge can change while the test
    // waits.
    CloudConnectionSettings* view = page(true, 100ms);
    EXPECT_TRUE(view->controller().polling());
    device->device().setCloudConnected(1, false);
    // Nothing in the page is touched between the change on the device and this wait, so the new
    // text can only come from a poll.
    ASSERT_TRUE(waitUntil([&] { return view->slotBadge(1)->text() == QStringLiteral("Not Connected"); }));

    device->faults().refusalCode = QStringLiteral("500");
    device->faults().onlyMethods = {QStringLiteral("POST /api/config/cloud")};
    view->slotSwitch(2)->click();
    EXPECT_FALSE(runTask(view->controller().save()));
    EXPECT_EQ(view->saveStatus()->text(), QStringLiteral("Failed"));
    // Puts the slot back to what the device holds. Even with nothing left to save, the status does
    // not return to "Saved" by itself.
    view->slotSwitch(2)->click();
    EXPECT_EQ(view->saveStatus()->text(), QStringLiteral("Failed")) << "until a save succeeds";
    // Resets the whole fault record, the method filter included, so the next write is accepted.
    device->faults() = {};
    EXPECT_TRUE(runTask(view->controller().save()));
    EXPECT_EQ(view->saveStatus()->text(), QStringLiteral("Saved"));
}

TEST_F(CloudPageTest, ThePopupNeedsTheLocalLinkAndIsAtMost450Wide)
{
    const DeviceScope scope = openDevice();
    // The scope was taken before the address is cleared, and the popup opened with it still sees
    // the change: without a local address there is no popup, only the toast.
    api.rebase(QString());
    EXPECT_EQ(showCloudConnectionSettings(window.get(), scope, true), nullptr);
    EXPECT_TRUE(toastShown(QStringLiteral("Connect to the device Wi-Fi before modifying cloud platform settings")));
    api.rebase(device->baseUrl());
    window->resize(2000, 800);
    // A QPointer turns null if the popup deletes itself, so it never dangles after the `reject()`
    // below.
    QPointer<CloudConnectionPopup> wide = showCloudConnectionSettings(window.get(), scope, true);
    ASSERT_NE(wide, nullptr);
    // In a window 2000 wide the upper limit decides the width.
    EXPECT_EQ(wide->width(), 450);
    wide->reject();
    window->resize(400, 800);
    QPointer<CloudConnectionPopup> narrow = showCloudConnectionSettings(window.get(), scope, true);
    // 360 is below the limit of 450, so here the window decides: 360 of its 400 in width and 704
    // of its 800 in height.
    EXPECT_EQ(narrow->width(), 360);
    EXPECT_EQ(narrow->height(), 704);
}

// ---- the firmware update page -------------------------------------------------------------------

class OtaPageTest : public SettingsTest {
protected:
    // Packages are seeded under this profile and requested by it. The simulated device's record
    // has to name the same profile, or the page would not list them.
    static constexpr const char* kProfileId = "7b000000-0000-4000-8000-000000000001";

    // Returns when the first load has ended, so the callers can read availability and options at
    // once.
    OtaUpdatePage* openPage()
    {
        auto* page = show(new OtaUpdatePage(openDevice(), 50ms));
        EXPECT_TRUE(waitUntil([&] { return !page->controller().loading(); }));
        return page;
    }
};

// Takes away one condition after the other: the cloud ID, the sign-in, the device profile. Each
// page is deleted before the next one opens, since the state is changed between the pages.
TEST_F(OtaPageTest, WithoutACloudIdOrASignInOtaIsUnavailable)
{
    // An ID made of blanks counts as no ID at all.
    saveWithEntity(QStringLiteral("   "));
    OtaUpdatePage* page = openPage();
    EXPECT_FALSE(page->controller().otaAvailable());
    EXPECT_EQ(page->availabilityLine()->text(), QStringLiteral("Cloud device ID not found. OTA is unavailable."));
    EXPECT_FALSE(page->startButton()->isEnabled());
    delete page;

    saveWithEntity(QString::fromLatin1(kEntityId));
    page = openPage();
    EXPECT_EQ(page->availabilityLine()->text(), QStringLiteral("Log in to the cloud before using OTA."));
    delete page;

    // Signed in, but the platform device has no profile.
    signIn();
    // Points into the simulated platform's store, so the write below changes the record that the
    // next page reads.
    Json* record = platform.store().findEntity(QStringLiteral("DEVICE"), QString::fromLatin1(kEntityId));
    ASSERT_NE(record, nullptr);
    (*record)["deviceProfileId"]["id"] = "  ";
    page = openPage();
    EXPECT_FALSE(page->controller().otaAvailable());
    // The missing profile has no text of its own; the line is the same as without a sign-in.
    EXPECT_EQ(page->availabilityLine()->text(), QStringLiteral("Log in to the cloud before using OTA."));
}

// Runs one update from the package list to the restart request. The steps build on each other: the
// page first lists, then writes the chosen package into the platform's device record, and then
// follows the states the platform reports.
TEST_F(OtaPageTest, ListsAssignsFollowsTheStatesAndAsksOnceToRestart)
{
    saveWithEntity(QString::fromLatin1(kEntityId));
    signIn();
    platform.seedOtaPackages(QString::fromLatin1(kProfileId), 42, QStringLiteral("M4R firmware"));
    // A copy of a valid package in which only the ID is empty, so the ID alone is the reason for
    // leaving it out.
    Json blank = platform.store().otaPackages()[0];
    blank["id"]["id"] = "";
    platform.store().otaPackages().push_back(blank);
    // Shortens the steps of the simulated roll-out, so that the whole update fits into the waits
    // below.
    platform.setFirmwarePace(20ms);
    OtaUpdatePage* page = openPage();
    const OtaController& ctl = page->controller();
    ASSERT_TRUE(ctl.otaAvailable());
    // The platform has 3 packages of its own; with the 42 seeded ones that makes 45. The one
    // without ID is the 46th, which gives pages of 20, 20 and 6 and so the three requests counted
    // below.
    ASSERT_EQ(ctl.options().size(), 45) << "three pages of 20; the package without id is left out";
    EXPECT_EQ(ctl.options().first().label(), QStringLiteral("M4R firmware 2.0.42")) << "newest first";
    EXPECT_EQ(
        platform
            .requestsTo(QStringLiteral("GET"),
                QStringLiteral("/api/otaPackages/") + QString::fromLatin1(kProfileId) + QStringLiteral("/FIRMWARE"))
            .size(),
        3);

    // Nothing chosen: no update.
    EXPECT_EQ(page->confirmUpdate(), nullptr);
    EXPECT_TRUE(toastShown(QStringLiteral("Please select firmware")));
    // The index counts in the newest-first list: 0 is 2.0.42, 1 is 2.0.41.
    page->controller().choose(1);
    QPointer<KitDialog> ask = page->confirmUpdate();
    ASSERT_NE(ask, nullptr);
    // Versions are compared part by part as numbers: 2.0.41 is older than 2.3.14 because 0 is less
    // than 3 in the second part, although 41 is more than 14 in the third.
    EXPECT_EQ(ask->message(),
        QStringLiteral("Update firmware to M4R firmware 2.0.41? Before updating, make sure scheduled tasks and "
                       "dispatch tasks are disabled.\n\nNote: this version is older than the installed one "
                       "(2.3.14); the firmware will be downgraded."))
        << "the device runs 2.3.14";
    ask->confirmButton()->click();
    EXPECT_TRUE(toastShown(QStringLiteral("Resetting update...")));
    // `updating()` covers only the reset and the assignment. The roll-out goes on after it turns
    // false and is followed through the status line.
    ASSERT_TRUE(waitUntil([&] { return !page->controller().updating(); }));
    EXPECT_TRUE(toastShown(QStringLiteral("Starting update...")));
    const Json* saved = platform.store().findEntity(QStringLiteral("DEVICE"), QString::fromLatin1(kEntityId));
    // The update consists of writing the chosen package's ID into the device record; the rest of
    // the record must survive that write.
    EXPECT_EQ((*saved)["firmwareId"]["id"], ctl.options()[1].id.toStdString());
    EXPECT_EQ((*saved)["deviceProfileId"]["id"], kProfileId) << "the whole record is saved";

    // The page follows the roll-out: the download shows its progress, the end asks once.
    ASSERT_TRUE(waitUntil([&] {
        return page->statusLine()->text() == QStringLiteral("Update status: Device downloading firmware (50%)");
    }));
    // The bar does not repeat the percentage of the status line: at "50%" of the download it
    // stands at 30, and it reaches 100 when the update is complete. It is read straight after the
    // wait, before further events can move it.
    EXPECT_EQ(page->progressBar()->value(), 30);
    EXPECT_EQ(page->progressText()->text(), QStringLiteral("30%")) << "beside the thin bar, not cut inside it";
    EXPECT_FALSE(page->progressBar()->isTextVisible());
    ASSERT_TRUE(waitUntil([&] { return openDialog(QStringLiteral("otaRestartPrompt")) != nullptr; }));
    EXPECT_EQ(page->statusLine()->text(), QStringLiteral("Update status: Update complete"));
    EXPECT_EQ(page->progressBar()->value(), 100);
    openDialog(QStringLiteral("otaRestartPrompt"))->confirmButton()->click();
    ASSERT_TRUE(toastShown(QStringLiteral("success"))) << "the device's own message";
    // Confirming the prompt must send exactly one restart request.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wyReboot")).size(), 1);
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wyReboot"))[0].json,
        Json::parse(R"({"method":"wyReboot","params":{"wyRebootDuration":10},"timeout":5000,"persistent":false})"));

    // A later page sees the finished update as the latest value and does not ask.
    delete page;
    // The simulator refuses connections while it restarts, so a page opened earlier could not read
    // from the device.
    ASSERT_TRUE(waitUntil([&] { return !device->refusingConnections(); }, 5s)) << "the device restarted";
    OtaUpdatePage* again = openPage();
    ASSERT_TRUE(
        waitUntil([&] { return again->statusLine()->text() == QStringLiteral("Update status: Update complete"); }));
    // That something does not appear cannot be waited for, so a late prompt gets 100 ms to show up
    // before its absence is checked.
    spinEventLoop(100ms);
    EXPECT_EQ(openDialog(QStringLiteral("otaRestartPrompt")), nullptr);
}

// The picker marks only the version the field shows; an older version than the one the
// device runs is named a downgrade in the confirmation.
TEST_F(OtaPageTest, ThePickerMarksOnlyTheChosenVersionAndADowngradeSaysSo)
{
    saveWithEntity(QString::fromLatin1(kEntityId));
    signIn();
    // The device runs 2.3.14: the newest package is made newer than that.
    platform.seedOtaPackages(QString::fromLatin1(kProfileId), 3, QStringLiteral("M4R firmware"));
    // Edits the seeded package in place, by reference, and before the page loads the list. As
    // 2.4.0 it stays the newest, so it is row 0 and 2.0.2 is row 1.
    for (Json& package : platform.store().otaPackages()) {
        if (package["version"] == "2.0.3") {
            package["version"] = "2.4.0";
        }
    }
    OtaUpdatePage* page = openPage();
    ASSERT_EQ(page->controller().currentFwVersion(), QStringLiteral("2.3.14"));
    ASSERT_TRUE(page->controller().otaAvailable());
    // Opens the picker, collects the row numbers of the checked cells and closes it again, so each
    // call sees a fresh sheet.
    const auto checkedRows = [page] {
        page->showFirmwarePicker();
        QList<int> rows;
        auto* sheet = page->window()->findChild<KitBottomSheet*>();
        if (!sheet) {
            // -2 matches neither an empty result nor a real row, so a picker that did not open
            // fails the comparison instead of passing as "nothing marked".
            return QList<int> {-2};
        }
        const QList<KitCell*> cells = sheet->findChildren<KitCell*>();
        for (int i = 0; i < cells.size(); ++i) {
            if (cells[i]->isChecked()) {
                rows << i;
            }
        }
        sheet->dismiss();
        // Carries out the sheet's deferred deletion now. Otherwise the next call's `findChild`
        // could return the old sheet with its old mark.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return rows;
    };
    // -1 stands for no choice; row numbers start at 0.
    EXPECT_EQ(page->controller().pickerRow(), -1);
    EXPECT_EQ(checkedRows(), QList<int> {}) << "nothing chosen, nothing marked";

    // The message without the downgrade note. Comparing whole texts also shows that the note is
    // absent for a newer version.
    const QString plain = QStringLiteral(
        "Update firmware to M4R firmware %1? Before updating, make sure scheduled tasks and dispatch tasks are "
        "disabled.");
    page->controller().choose(1); // 2.0.2: older than the installed 2.3.14
    EXPECT_EQ(checkedRows(), QList<int> {1});
    QPointer<KitDialog> ask = page->confirmUpdate();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->message(),
        plain.arg(QStringLiteral("2.0.2"))
            + QStringLiteral("\n\nNote: this version is older than the installed one (2.3.14); the firmware will be "
                             "downgraded."));
    // Cancelling closes the question without starting an update, so the next choice can be asked
    // about afresh.
    ask->cancelButton()->click();

    page->controller().choose(0); // 2.4.0: newer
    ask = page->confirmUpdate();
    ASSERT_NE(ask, nullptr);
    // 2.4.0 is newer than 2.3.14, as 4 is more than 3 in the second part, so the text ends without
    // the note.
    EXPECT_EQ(ask->message(), plain.arg(QStringLiteral("2.4.0")));
    ask->cancelButton()->click();
}

// Three failures at different points: the roll-out itself, the status subscription, and the read
// of the device record at the start of an update.
TEST_F(OtaPageTest, AFailedRollOutAndAStatusError)
{
    saveWithEntity(QString::fromLatin1(kEntityId));
    signIn();
    platform.setFirmwarePace(10ms);
    platform.setFirmwareFails(true);
    OtaUpdatePage* page = openPage();
    // Nothing was seeded here, so these are the platform's own three packages.
    ASSERT_EQ(page->controller().options().size(), 3);
    page->controller().choose(0);
    // Calls the controller directly and so passes over the confirmation dialog.
    runTask(page->controller().startUpdate());
    ASSERT_TRUE(
        waitUntil([&] { return page->statusLine()->text() == QStringLiteral("Update status: Update failed"); }));
    // A failed update also ends with a full bar. The status text tells it from a success, and
    // there is no restart prompt.
    EXPECT_EQ(page->progressBar()->value(), 100);
    EXPECT_EQ(openDialog(QStringLiteral("otaRestartPrompt")), nullptr);

    // The command ID of the page's subscription is needed to address the error to it, so there has
    // to be one first.
    ASSERT_FALSE(platform.wsSubscriptions().empty());
    platform.pushErrorUpdate(platform.wsSubscriptions().front().cmdId, 5, QStringLiteral("denied"));
    EXPECT_TRUE(toastShown(QStringLiteral("Subscription failed: denied")));
    // An error on the subscription says nothing about the firmware, so the last known state stays
    // on show.
    EXPECT_EQ(page->statusLine()->text(), QStringLiteral("Update status: Update failed")) << "unchanged";

    // A device that is gone when the update starts.
    platform.failNext(QStringLiteral("GET"), QStringLiteral("/api/device/") + QString::fromLatin1(kEntityId),
        platformsim::PlatformSim::notFound());
    runTask(page->controller().startUpdate());
    EXPECT_TRUE(toastShown(QStringLiteral("Failed to read device info")));
    // The early exit has to clear the flag as well, or the page would stay in its updating state.
    EXPECT_FALSE(page->controller().updating());
}
