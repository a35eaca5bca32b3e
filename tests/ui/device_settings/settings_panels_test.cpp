// The settings tab and its panels offscreen against the simulated device: what each
// reads and sends, refusals that keep a panel open with "failed", and a device that does
// not answer.
#include "settings_fixture.h"

#include "app/l10n/app_l10n.h"
#include "kit/kit_button.h"
#include "kit/kit_switch.h"
#include "kit/kit_tag.h"
#include "model/device_time_info.h"
#include "ui/device_settings/device_info.h"
#include "ui/device_settings/setting_battery.h"
#include "ui/device_settings/setting_camera.h"
#include "ui/device_settings/setting_config.h"
#include "ui/device_settings/setting_network.h"
#include "ui/device_settings/setting_params.h"
#include "ui/device_settings/setting_pwm.h"
#include "ui/device_settings/setting_tab.h"
#include "ui/device_settings/setting_time.h"
#include "ui/device_settings/setting_wifi.h"
#include "ui/device_settings/td_input_slider.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

// Drives the settings tab and its panels through their own actions and checks the requests the
// simulated device recorded, the toasts on screen and the attributes in the holder. Request counts
// run from the last clearRequests(), so tests clear them after a panel has loaded and before the
// step they measure. Faults stay set until they are replaced or reset, which a test does before it
// retries a refused step. Actions such as confirm() run to their end in runTask(), while a click
// merely starts work and needs a waitUntil() after it.
const QString kSuccessful = QStringLiteral("successful");
const QString kFailed = QStringLiteral("failed");

// A dialog closed by a step that ran outside the event loop is deleted only later.
bool closed(const QPointer<KitDialog>& dialog)
{
    // The QPointer turns null once the dialog is deleted. Until then a hidden dialog already
    // counts as closed, so callers need not wait for the deletion.
    return !dialog || !dialog->isVisible();
}

// Refuses one method and leaves the others working, so a panel can still load before its save
// fails. The refusal lasts until the caller resets faults(); the error text is what a view may
// quote in its toast.
void refuse(devicesim::DeviceSimulator& sim, const QString& what, const char* code = "500")
{
    sim.faults().refusalCode = QString::fromLatin1(code);
    sim.faults().errorText = QStringLiteral("refused by the device");
    sim.faults().onlyMethods = {what};
}

} // namespace

// ---- the tab --------------------------------------------------------------------------------

class SettingTabTest : public SettingsTest { };

// Changes one condition after another on a single open tab: attributes, model, advanced mode and
// sign-in. The same tab has to follow them all, so the order of the steps matters to the expected
// entries.
TEST_F(SettingTabTest, TheGridFollowsTheModelTheSignInAndAdvancedMode)
{
    QStringList keys;
    auto* tab = show(new SettingTab(openDevice(false), [&keys](const QString& key) { keys << key; }));
    // Without attributes the header shows idle; the tab asks for the attributes itself.
    EXPECT_TRUE(tab->headerText().startsWith(QStringLiteral("Device Status：")));
    // openDevice(false) leaves the holder empty, so attributes can get here only through the tab's
    // own read.
    ASSERT_TRUE(waitUntil([&] { return holder->state().deviceAttribute.has_value(); }));
    EXPECT_EQ(tab->headerText(), QStringLiteral("Device Status：Measuring"));
    // The count holds for this starting state: signed out, advanced mode off and the model not yet
    // changed.
    EXPECT_EQ(tab->entries().size(), 14);
    EXPECT_EQ(tab->entries().last(), SettingEntry::cloudConnection);

    WyDeviceAttribute::Changes wifiModel;
    // Other tests write this model as M4DV; the lower-case form checks that the letter case does
    // not matter.
    wifiModel.model = QStringLiteral("m4dv");
    holder->updateDeviceAttributes(holder->state().deviceAttribute->copyWith(wifiModel));
    ASSERT_TRUE(waitUntil([&] { return tab->entries().contains(SettingEntry::wifiSettings); }));

    setAdvancedMode(true);
    // No wait stands between the switch and the check, so the entries have to follow advanced mode
    // at once.
    EXPECT_EQ(tab->entries().last(), SettingEntry::factoryConfig);
    setAdvancedMode(false);
    EXPECT_EQ(tab->entries().last(), SettingEntry::cloudConnection);

    // The sign-in is read when the tab redraws.
    signIn();
    EXPECT_FALSE(tab->entries().contains(SettingEntry::firmwareUpgrade));
    holder->updateDeviceAttributes(*holder->state().deviceAttribute);
    // Signing in does not redraw the tab, as the check above shows. A new read of the attributes
    // changes the holder's state and makes the tab look at the sign-in again.
    runTask(holder->loadDeviceAttributes());
    ASSERT_TRUE(waitUntil([&] { return tab->entries().contains(SettingEntry::firmwareUpgrade); }));
    EXPECT_TRUE(tab->entries().contains(SettingEntry::fusion));
    // These two entries are handed to the callback as keys for the page to open, in the order they
    // were activated.
    tab->activate(SettingEntry::firmwareUpgrade);
    tab->activate(SettingEntry::targetManagement);
    EXPECT_EQ(keys, (QStringList {QStringLiteral("otaUpdate"), QStringLiteral("targetManage")}));

    EXPECT_FALSE(tab->infoBlock()->isVisible());
    tab->toggleExpanded();
    EXPECT_TRUE(tab->infoBlock()->isVisible());
    tab->toggleExpanded();
    EXPECT_FALSE(tab->infoBlock()->isVisible());
}

TEST_F(SettingTabTest, PanelsThatNeedAttributesRefuseWithoutThem)
{
    // With getAttribute unanswered the holder stays without attributes for the whole test, while
    // other calls still get through.
    device->faults().noAnswer = true;
    device->faults().onlyMethods = {QStringLiteral("getAttribute")};
    // The first argument skips the read in openDevice(), which would otherwise wait for attributes
    // that never come; the second picks the client that gives up after 600 ms.
    auto* tab = show(new SettingTab(openDevice(false, true), {}));
    tab->activate(SettingEntry::parameterConfig);
    EXPECT_TRUE(toastShown(QStringLiteral("Please connect to the device Wi-Fi before using this feature")));
    tab->activate(SettingEntry::batteryManagement);
    // Neither panel may even be created: the parameter panel takes the attributes as a constructor
    // argument, so there is nothing to build it from.
    EXPECT_EQ(
        window->findChildren<SettingParams*>().size() + window->findChildren<SettingBatteryManagement*>().size(), 0);
    // The fill light panel is built from the scope alone and reads its own values, so missing
    // attributes do not stop it.
    tab->activate(SettingEntry::fillLight);
    EXPECT_TRUE(waitUntil([&] { return window->findChild<SettingPwm*>() != nullptr; })) << "opens without attributes";
    EXPECT_TRUE(waitUntil([&] { return !holder->state().isLoading; })) << "the read gives up";
}

// Covers both outcomes of each question. The dialog closes after a success, a refusal and an
// invalid entry alike, and the toast tells the user which it was.
TEST_F(SettingTabTest, RestartAndShutdownAskFirstAndCloseEitherWay)
{
    auto* tab = show(new SettingTab(openDevice(), {}));
    device->clearRequests();

    QPointer<KitDialog> restart = tab->askRestart();
    EXPECT_EQ(restart->message(), QStringLiteral("Are you sure to restart?"));
    restart->cancelButton()->click();
    // Leaves time for a request sent by mistake to arrive; without it the zero count would hold
    // simply because nothing had been delivered yet.
    spinEventLoop(100ms);
    EXPECT_EQ(rpcCount("reboot"), 0);

    restart = tab->askRestart();
    restart->confirmButton()->click();
    ASSERT_TRUE(toastShown(kSuccessful));
    EXPECT_TRUE(waitUntil([&] { return closed(restart); }));
    EXPECT_EQ(rpcCount("reboot"), 1);

    // A refused restart is a failure; the dialog closes anyway.
    ASSERT_TRUE(waitUntil([&] { return !device->refusingConnections(); }, 5s));
    // The simulator stops accepting connections for a while after a reboot. The wait above makes
    // sure that the next failure comes from this refusal and not from a lost connection.
    refuse(*device, QStringLiteral("reboot"));
    restart = tab->askRestart();
    restart->confirmButton()->click();
    ASSERT_TRUE(toastShown(kFailed));
    EXPECT_TRUE(waitUntil([&] { return closed(restart); }));
    // Ends the refusal of reboot before the shutdown cases run.
    device->faults() = {};

    // The typed number is multiplied by 60 for the request, so 20 gives a duration of 1200. Zero,
    // a negative number and letters have no value here: nothing is sent and the user sees the
    // failure toast.
    const std::pair<const char*, std::optional<int>> shutdowns[]
        = {{"0", std::nullopt}, {"-5", std::nullopt}, {"abc", std::nullopt}, {"20", 1200}};
    for (const auto& [typed, seconds] : shutdowns) {
        device->clearRequests();
        QPointer<KitDialog> dialog = tab->askShutdown();
        auto* input = dialog->findChild<QLineEdit*>(QStringLiteral("dialogInput"));
        // A new dialog offers 20 again, whatever was typed into the one before.
        EXPECT_EQ(input->text(), QStringLiteral("20"));
        input->setText(QString::fromLatin1(typed));
        dialog->confirmButton()->click();
        ASSERT_TRUE(waitUntil([&] { return closed(dialog); })) << typed;
        if (seconds) {
            ASSERT_EQ(rpcCount("shutdown"), 1);
            EXPECT_EQ(device->rpcRequests(QStringLiteral("shutdown"))[0].params, (Json {{"duration", *seconds}}));
        } else {
            EXPECT_EQ(rpcCount("shutdown"), 0) << typed;
            EXPECT_TRUE(toastShown(kFailed)) << toasts().join(QLatin1Char('|')).toStdString();
        }
    }
}

// Calls restart() directly, past the question. The device stays silent, so the 600 ms limit of the
// quick client is what ends the call and lets runTask() return.
TEST_F(SettingTabTest, ARestartTheDeviceNeverAnswersShowsFailed)
{
    auto* tab = show(new SettingTab(openDevice(true, true), {}));
    device->faults().noAnswer = true;
    device->faults().onlyMethods = {QStringLiteral("reboot")};
    runTask(tab->restart());
    EXPECT_TRUE(toastShown(kFailed));
}

// ---- device information ----------------------------------------------------------------------

class DeviceInfoTest : public SettingsTest { };

TEST_F(DeviceInfoTest, RowsActionsAndRename)
{
    auto* empty = show(new DeviceInfo(openDevice(false)));
    // Without attributes the missing id is drawn as a dash, while the name row, one place above,
    // stays blank after its label.
    EXPECT_EQ(empty->rowTexts()[4], QStringLiteral("Device ID：-"));
    EXPECT_EQ(empty->rowTexts()[3], QStringLiteral("Device Name："));
    empty->copyDeviceId();
    EXPECT_TRUE(toastShown(QStringLiteral("Device ID/Serial Number cannot be empty")));
    delete empty;

    // openDevice() destroys the holder the first view was built on and makes a new one, so that
    // view is deleted beforehand.
    DeviceScope scope = openDevice();
    auto* info = show(new DeviceInfo(scope));
    EXPECT_EQ(info->rowTexts()[4], QStringLiteral("Device ID：") + deviceId());
    info->copyDeviceId();
    EXPECT_TRUE(toastShown(QStringLiteral("Copied successfully")));
    EXPECT_EQ(QApplication::clipboard()->text(), deviceId());

    // Empty and unchanged names send nothing.
    device->clearRequests();
    // The name is trimmed first, so three spaces count as empty and rename() returns false.
    EXPECT_FALSE(runTask(info->rename(QStringLiteral("   "))));
    EXPECT_TRUE(toastShown(QStringLiteral("Device name cannot be empty")));
    const QString current = holder->state().deviceAttribute->deviceName;
    // Trimming gives back the present name. That counts as done, so rename() returns true although
    // no request goes out.
    EXPECT_TRUE(runTask(info->rename(QStringLiteral(" ") + current + QStringLiteral(" "))));
    EXPECT_EQ(rpcCount("setDeviceName"), 0);

    // A refusal keeps the dialog open with the device's text.
    refuse(*device, QStringLiteral("setDeviceName"));
    // The false result is what keeps the dialog open; the toast joins the word failed and the text
    // set by refuse().
    EXPECT_FALSE(runTask(info->rename(QStringLiteral("Pier 4"))));
    EXPECT_TRUE(toastShown(QStringLiteral("failed:refused by the device")));
    device->faults() = {};

    EXPECT_TRUE(runTask(info->rename(QStringLiteral(" Pier 4 "))));
    // The name goes out trimmed, without the spaces around it.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("setDeviceName")).last().params["deviceName"], "Pier 4");
    ASSERT_TRUE(waitUntil([&] { return info->rowTexts()[3] == QStringLiteral("Device Name：Pier 4"); }))
        << "the holder reads the attributes again";
}

// The grid's names show whole where two lines hold them, else cut with an ellipsis; none
// runs past its cell or below its second line, in the application's own font size too.
TEST_F(SettingTabTest, EntryNamesStayInsideTheirCells)
{
    // Advanced mode and the Wi-Fi model add their entries to the grid, so those names are measured
    // too.
    setAdvancedMode(true);
    device->device().setModel(QStringLiteral("M4DV"));
    const DeviceScope scope = openDevice();
    // The font and the language belong to the whole application; both are put back at the end so
    // that later tests do not inherit them.
    const QFont before = QApplication::font();
    auto* tab = show(new SettingTab(scope, {}));
    // Zero stands for the font as it is; 14 and 16 are pixel sizes set on top. One tab lives
    // through all of them, so the names have to be fitted again after each change.
    for (const int pixels : {0, 14, 16}) {
        if (pixels > 0) {
            QFont font = QApplication::font();
            font.setPixelSize(pixels);
            QApplication::setFont(font);
        }
        for (Language language : kAllLanguages) {
            AppLocalizer::instance().setLanguage(language);
            for (const int width : {1280, 640}) {
                window->resize(width, 700);
                tab->resize(width, 700);
                // Lets the resize, font and language events reach the cells; labels measured
                // earlier could still hold the text cut for the previous size.
                spinEventLoop(50ms);
                for (QWidget* cell : tab->findChildren<QWidget*>()) {
                    // Entry cells are recognised by the start of their object name. Hidden ones
                    // are skipped, since their geometry need not be current.
                    if (!cell->objectName().startsWith(QStringLiteral("settingEntry")) || !cell->isVisible()) {
                        continue;
                    }
                    QLabel* label = nullptr; // the name, under the icon
                    // Icon and name are both labels directly under the cell, and word wrap tells
                    // the name apart.
                    for (QLabel* l : cell->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
                        if (l->wordWrap()) {
                            label = l;
                        }
                    }
                    ASSERT_NE(label, nullptr);
                    const QString where = QStringLiteral("%1 %2px at %3: %4")
                                              .arg(AppL10n::current().localeName())
                                              .arg(pixels)
                                              .arg(width)
                                              .arg(label->text());
                    // The tooltip keeps the uncut name, which is the reference for what the label
                    // may show.
                    const QString full = cell->toolTip();
                    // A cut name must be a true beginning of the full one: chopped(1) drops the
                    // ellipsis, so a label reading Devi… passes for a tooltip that starts with
                    // Devi.
                    EXPECT_TRUE(label->text() == full
                        || (label->text().endsWith(QStringLiteral("…")) && full.startsWith(label->text().chopped(1))))
                        << where.toStdString();
                    const QFontMetrics fm(label->font());
                    // The height of 1000 leaves room for any number of lines, so the result is the
                    // space the wrapped text really needs and not what the label gives it.
                    const QRect needed
                        = fm.boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
                    // Two forced lines measured in the same font and width give the height limit,
                    // whatever the font size is.
                    const QRect twoLines
                        = fm.boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, QStringLiteral("M\nM"));
                    EXPECT_LE(needed.width(), label->width()) << where.toStdString();
                    // The smaller limit counts: the text may need no more than two lines, and no
                    // more than the label's own height if the layout made it lower.
                    EXPECT_LE(needed.height(), std::min(twoLines.height(), label->height())) << where.toStdString();
                    // A cut name is cut no shorter than the cell needs.
                    if (label->text() != full) {
                        // The ellipsis counts as one character, so a cut name keeps at least three
                        // characters of its own.
                        EXPECT_GT(label->text().size(), 3) << where.toStdString();
                    }
                }
            }
        }
    }
    // Fonts set with setFont() outlive the tab and would change the measurements of tests that run
    // after this one.
    QApplication::setFont(before);
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// Every panel the grid opens fits a 640x320 window in every language: nothing runs off
// the right edge (no sideways scrolling, no control cut off); the height scrolls.
TEST_F(SettingTabTest, EveryPanelFitsANarrowWindowInEveryLanguage)
{
    // The factory entry needs advanced mode, and the loop below asserts that all listed entries
    // are in the grid.
    setAdvancedMode(true);
    device->device().setModel(QStringLiteral("M4DV")); // a model with Wi-Fi: every panel opens
    const DeviceScope scope = openDevice();
    window->resize(640, 320);
    // The application's own font size (the default one is smaller).
    const QFont before = QApplication::font();
    QFont font = before;
    font.setPixelSize(14);
    QApplication::setFont(font);
    auto* tab = show(new SettingTab(scope, {}));
    // Restart and shutdown are left out: they open a question, not a panel. The entries that
    // report a key to the page are not listed either.
    const SettingEntry panels[] = {SettingEntry::deviceInfo, SettingEntry::parameterConfig, SettingEntry::fillLight,
        SettingEntry::batteryManagement, SettingEntry::ethernetConfig, SettingEntry::wifiSettings,
        SettingEntry::timeAndRegion, SettingEntry::factoryConfig};
    for (Language language : kAllLanguages) {
        AppLocalizer::instance().setLanguage(language);
        for (SettingEntry entry : panels) {
            const std::string where
                = AppL10n::current().localeName().toStdString() + " panel " + std::to_string(static_cast<int>(entry));
            ASSERT_TRUE(tab->entries().contains(entry)) << where;
            tab->activate(entry);
            // Starts from null for each entry. The previous dialog is already hidden by then, so a
            // visible one has to be the one just opened.
            QDialog* dialog = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                for (QDialog* d : window->findChildren<QDialog*>()) {
                    if (d->isVisible()) {
                        dialog = d;
                    }
                }
                return dialog != nullptr;
            })) << where;
            // Panels fill in values after they open, and longer texts can widen them; the size is
            // checked after that has settled.
            spinEventLoop(300ms);
            EXPECT_LE(dialog->width(), window->width()) << where;
            EXPECT_LE(dialog->height(), window->height()) << where;
            for (QScrollArea* scroll : dialog->findChildren<QScrollArea*>()) {
                if (scroll->isVisible()) {
                    // A horizontal maximum of 0 means that the content is no wider than the
                    // viewport. One pixel too many would make it 1 and allow scrolling sideways.
                    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
                        << where << ": " << scroll->widget()->minimumSizeHint().width() << " wide in "
                        << scroll->viewport()->width();
                }
            }
            // The dialog has to be hidden before the next entry is activated, or the search for a
            // visible dialog could find this one again.
            dialog->reject();
            ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); })) << where;
        }
    }
    QApplication::setFont(before);
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// ---- parameters ------------------------------------------------------------------------------

class SettingParamsTest : public SettingsTest { };

TEST_F(SettingParamsTest, ASaveSendsTheChangesAndReloadsARefusalKeepsThePanelOpen)
{
    const DeviceScope scope = openDevice();
    auto* panel = show(new SettingParams(scope, *holder->state().deviceAttribute, false));
    // edit() changes the draft as a control would. Brightness is the single difference from the
    // attributes the panel was built with.
    panel->edit([](ParameterDraft& d) { d.wyBrightnessThr = 180; });
    device->clearRequests();

    // The refused save comes first, and the same panel is then used for the one that succeeds,
    // which shows that the draft survives a refusal.
    refuse(*device, QStringLiteral("wySetAttributes"));
    runTask(panel->confirm());
    EXPECT_TRUE(toastShown(kFailed));
    EXPECT_FALSE(panel->isPanelClosed());
    // Gives a mistaken reload time to reach the device before the count is taken.
    spinEventLoop(200ms);
    EXPECT_EQ(rpcCount("getAttribute"), 0) << "no reload after a refusal";
    device->faults() = {};

    runTask(panel->confirm());
    EXPECT_TRUE(panel->isPanelClosed());
    EXPECT_TRUE(toastShown(kSuccessful));
    // Keys that still match the attributes are left out, so the request holds the one edited
    // value.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wySetAttributes")).last().params, (Json {{"wyBrightnessThr", 180}}));
    // The reload may still be on its way when confirm() returns, so it is waited for. One is the
    // full count since clearRequests(), the refused save having caused none.
    EXPECT_TRUE(waitUntil([&] { return rpcCount("getAttribute") == 1; }));
}

TEST_F(SettingParamsTest, ProblemsSendNothingAndADeviceThatDoesNotAnswerFails)
{
    // The last step leaves a save unanswered, and the quick client ends it after 600 ms.
    const DeviceScope scope = openDevice(true, true);
    auto* panel = show(new SettingParams(scope, *holder->state().deviceAttribute, true));
    device->clearRequests();
    panel->intervalInput()->clear();
    // Key clicks pass through the field's input check as a user's typing does, while setText()
    // would skip a validator. The x and the dot are dropped and 1 and 5 remain.
    QTest::keyClicks(panel->intervalInput(), QStringLiteral("x1.5")); // digits only: "15"
    EXPECT_EQ(panel->draft().observeDispInterval, QStringLiteral("15"));
    panel->intervalInput()->clear();
    QTest::keyClick(panel->intervalInput(), Qt::Key_Backspace);
    panel->edit([](ParameterDraft& d) { d.observeDispInterval.clear(); });
    runTask(panel->confirm());
    EXPECT_TRUE(toastShown(QStringLiteral("Cloud displacement observation interval must be a non-negative integer")));
    // Zero is a valid interval, so the next failure can come from the temperature alone.
    panel->edit([](ParameterDraft& d) { d.observeDispInterval = QStringLiteral("0"); });
    panel->showTab(2);
    // Number parsers commonly accept this word as a floating-point value, so a successful
    // conversion is not enough to let the field pass.
    panel->targetTempInput()->setText(QStringLiteral("nan"));
    runTask(panel->confirm());
    EXPECT_TRUE(toastShown(QStringLiteral("Please enter a valid number")));
    EXPECT_EQ(rpcCount("wySetAttributes"), 0);

    // Typed periods: 2 s is 0.5 Hz; a period the field does not take changes nothing.
    panel->targetTempInput()->setText(QStringLiteral("30"));
    panel->frequencyField()->swapUnit();
    panel->frequencyField()->input()->clear();
    QTest::keyClicks(panel->frequencyField()->input(), QStringLiteral("2"));
    EXPECT_EQ(panel->draft().wyMaxSampleFreq, 0.5);
    panel->frequencyField()->input()->clear();
    // Zero seconds has no frequency, as 1 / 0 is no number, so the draft keeps the 0.5 that came
    // from 1 / 2.
    QTest::keyClicks(panel->frequencyField()->input(), QStringLiteral("0"));
    EXPECT_EQ(panel->draft().wyMaxSampleFreq, 0.5);

    device->faults().noAnswer = true;
    device->faults().onlyMethods = {QStringLiteral("wySetAttributes")};
    runTask(panel->confirm());
    EXPECT_TRUE(toastShown(kFailed));
    EXPECT_FALSE(panel->isPanelClosed());
    // The simulator records a request even when it does not answer it, so the content can be
    // checked after the failed save.
    const Json sent = device->rpcRequests(QStringLiteral("wySetAttributes")).last().params;
    EXPECT_EQ(sent["wyMaxSampleFreq"], 0.5);
    // The temperature is nested under thermostat and goes out as a number, not as the typed text.
    EXPECT_EQ(sent["thermostat"]["targetTemp"], 30.0);
}

// ---- fill light ----------------------------------------------------------------------------

class SettingPwmTest : public SettingsTest { };

// A save has two parts: the duty cycle goes out first, then the changed attributes. The three
// panels cover the first part alone, both together and a failure in the first part.
TEST_F(SettingPwmTest, AllLightsThenTheChangedAdaptiveKeys)
{
    const DeviceScope scope = openDevice();
    setAdvancedMode(true);
    int saved = 0;
    auto* panel = show(new SettingPwm(scope, [&saved] { ++saved; }));
    // The request is recorded before its answer reaches the panel, so the count alone is not
    // enough; two lights in the draft show that the answer has arrived.
    ASSERT_TRUE(waitUntil([&] { return rpcCount("getInfraRedPWM") == 1 && panel->draft().lights.size() == 2; }));
    EXPECT_EQ(panel->lightChoice()->count(), 3) << "Apply To All, Light0, Light1";
    EXPECT_EQ(panel->lightChoice()->itemText(2), QStringLiteral("Light1"));
    // Moving the slider has to change the draft and the number field together, as they show the
    // same value.
    panel->brightness()->slider()->setValue(3000);
    EXPECT_EQ(panel->draft().pwm, 3000);
    EXPECT_EQ(panel->brightness()->stepper()->value(), 3000);
    device->clearRequests();

    // Only the duty cycle changed: no attribute write, no reload.
    runTask(panel->confirm());
    EXPECT_TRUE(panel->isPanelClosed()) << toasts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(saved, 1);
    ASSERT_EQ(rpcCount("setInfraRedPWM"), 1);
    // With the choice left on all lights, the one value is written out for both light numbers.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("setInfraRedPWM"))[0].params,
        Json::parse(R"({"lights":[{"lightNum":0,"dutyCycle":3000},{"lightNum":1,"dutyCycle":3000}]})"));
    EXPECT_EQ(rpcCount("wySetAttributes"), 0);

    auto* second = show(new SettingPwm(scope, {}));
    // The count was cleared before the first panel's save, so this one read belongs to the second
    // panel.
    ASSERT_TRUE(waitUntil([&] { return rpcCount("getInfraRedPWM") == 1; }));
    second->edit([](FillLightDraft& d) { d.ae = !d.ae; }); // the device has it off
    device->clearRequests();
    runTask(second->confirm());
    ASSERT_EQ(rpcCount("wySetAttributes"), 1) << toasts().join(QLatin1Char('|')).toStdString();
    // Just the flipped key is sent, with the opposite of what the device has.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wySetAttributes"))[0].params, (Json {{"ae", true}}));
    EXPECT_TRUE(waitUntil([&] { return rpcCount("getAttribute") == 1; })) << "the holder reads again";

    // A refused duty cycle writes no attributes and keeps the panel open.
    auto* third = show(new SettingPwm(scope, [&saved] { ++saved; }));
    // An attribute change has to be pending here, otherwise the absence of an attribute write
    // further down would prove nothing.
    third->edit([](FillLightDraft& d) { d.irAutoMute = false; });
    device->clearRequests();
    refuse(*device, QStringLiteral("setInfraRedPWM"));
    runTask(third->confirm());
    EXPECT_TRUE(toastShown(kFailed));
    EXPECT_FALSE(third->isPanelClosed());
    EXPECT_EQ(rpcCount("wySetAttributes"), 0);
    // The callback has not run again: the count is still the 1 from the first panel.
    EXPECT_EQ(saved, 1);
}

// ---- time and region ---------------------------------------------------------------------------

class SettingTimeTest : public SettingsTest { };

TEST_F(SettingTimeTest, ClockZoneNtpAndSync)
{
    const DeviceScope scope = openDevice();
    auto* panel = show(new SettingTime(scope));
    // The panel is busy until its first load is over; the clock and the zone are empty before
    // that.
    ASSERT_TRUE(waitUntil([&] { return !panel->busy(); }));
    ASSERT_TRUE(panel->deviceTime().has_value());
    EXPECT_EQ(panel->deviceTime()->size(), 19) << panel->deviceTime()->toStdString();
    EXPECT_EQ(panel->currentZone(), QStringLiteral("Asia/Shanghai"));
    EXPECT_EQ(panel->zoneChoice()->currentText(), QStringLiteral("Asia/Shanghai"));

    // An NTP input of spaces clears the server, here and in the holder.
    panel->ntpInput()->setText(QStringLiteral("   "));
    runTask(panel->saveNtpServer());
    // An empty server is sent as a JSON null, not as an empty string, and the holder then has no
    // value at all.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("ntpTimeSync")).last().params, (Json {{"ntpServer", nullptr}}));
    EXPECT_EQ(panel->ntpInput()->text(), QString());
    EXPECT_EQ(holder->state().deviceAttribute->ntpServer, std::nullopt);
    panel->ntpInput()->setText(QStringLiteral(" pool.ntp.test "));
    runTask(panel->saveNtpServer());
    EXPECT_EQ(holder->state().deviceAttribute->ntpServer, QStringLiteral("pool.ntp.test"));

    // The current zone asks nothing; another one asks, and Cancel puts the current one back.
    runTask(panel->onTimezoneSelected(QStringLiteral("Asia/Shanghai")));
    EXPECT_EQ(openDialog(), nullptr);
    // Takes the first zone of the list unless that is the current one, and then the second, so the
    // choice always differs from Asia/Shanghai.
    const QString other = panel->zones().at(panel->zones().indexOf(QStringLiteral("Asia/Shanghai")) == 0 ? 1 : 0);
    // The task is kept and not run at once, because it waits for the answer to its question.
    // runTask() here would wait for a click that can only come afterwards.
    auto change = panel->onTimezoneSelected(other);
    ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
    EXPECT_TRUE(openDialog()->message().contains(QStringLiteral("\"") + other + QStringLiteral("\"")));
    openDialog()->cancelButton()->click();
    runTask(std::move(change));
    // Cancel sends nothing to the device; the same zone is then chosen once more and confirmed.
    EXPECT_EQ(rpcCount("setTimeZone"), 0);
    change = panel->onTimezoneSelected(other);
    ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
    openDialog()->confirmButton()->click();
    runTask(std::move(change));
    EXPECT_EQ(panel->currentZone(), other);
    EXPECT_EQ(device->device().timezone(), other);

    // Sync to the computer's clock, asked first.
    device->device().setClockDriftMs(3'600'000);
    auto sync = panel->syncLocalTime();
    ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
    EXPECT_EQ(openDialog()->message(),
        QStringLiteral("Sync device time with local client time? Please ensure the client device time is calibrated."));
    openDialog()->confirmButton()->click();
    runTask(std::move(sync));
    EXPECT_TRUE(toastShown(kSuccessful));
    // The drift is compared with five seconds and not with zero, since time passes between reading
    // the computer's clock and setting the device's.
    EXPECT_LT(std::abs(device->device().clockDriftMs()), 5000);

    // The refresh button only reads the clock.
    device->clearRequests();
    runTask(panel->refreshTime());
    EXPECT_EQ(rpcCount("getSysTime"), 1);
    EXPECT_EQ(rpcCount("setSysTime"), 0);
    EXPECT_FALSE(panel->busy());
}

TEST_F(SettingTimeTest, AFailedFirstLoadShowsDashesAndRefusedNtpFails)
{
    // Just the list of time zones fails; the other reads of the first load still succeed. The
    // clock must stay empty all the same, as the load counts as a whole.
    device->faults().httpStatus = 500;
    device->faults().onlyMethods = {QStringLiteral("getAvailableTimezones")};
    auto* panel = show(new SettingTime(openDevice()));
    ASSERT_TRUE(toastShown(kFailed));
    EXPECT_FALSE(panel->deviceTime().has_value()) << "nothing of the answers is shown";
    EXPECT_FALSE(panel->zoneChoice()->isEnabled());
    refuse(*device, QStringLiteral("ntpTimeSync"));
    panel->ntpInput()->setText(QStringLiteral("pool.ntp.test"));
    runTask(panel->saveNtpServer());
    EXPECT_TRUE(toastShown(kFailed));
    // The holder takes over a new server after the device has accepted it, so a refusal leaves the
    // old value.
    EXPECT_EQ(holder->state().deviceAttribute->ntpServer, QStringLiteral("ntp.example.org")) << "unchanged";
}

// ---- Wi-Fi ------------------------------------------------------------------------------------

class SettingWifiTest : public SettingsTest {
protected:
    // The Wi-Fi tests run with a model that has Wi-Fi.
    QString model() const override { return QStringLiteral("M4DV"); }
};

TEST_F(SettingWifiTest, OnlyChangesAreSentAndTheDevicesMessageShowsOnFailure)
{
    auto* panel = show(new SettingWifi(openDevice()));
    ASSERT_TRUE(waitUntil([&] { return !panel->loading(); }));
    EXPECT_EQ(panel->passwordInput(0)->echoMode(), QLineEdit::Password);
    panel->eyeButton(0)->click();
    EXPECT_EQ(panel->passwordInput(0)->echoMode(), QLineEdit::Normal);

    // Showing the password is not a change to the settings, so the panel closes without a request.
    runTask(panel->confirm());
    EXPECT_TRUE(panel->isPanelClosed());
    EXPECT_EQ(rpcCount("setWifi"), 0);

    auto* second = show(new SettingWifi(openDevice()));
    ASSERT_TRUE(waitUntil([&] { return !second->loading(); }));
    // The emptied password is caught before anything is sent, and the panel stays usable for the
    // next steps.
    second->passwordInput(0)->clear();
    runTask(second->confirm());
    EXPECT_TRUE(toastShown(QStringLiteral("Client Mode password cannot be empty")));
    second->passwordInput(0)->setText(QStringLiteral("site-pass-2024"));
    second->masterSwitch()->click();
    // Here the failure arrives as an HTTP status with a text. The text is shown in place of the
    // general failure word, with the spaces around it removed.
    device->faults().httpStatus = 500;
    device->faults().errorText = QStringLiteral(" radio busy ");
    device->faults().onlyMethods = {QStringLiteral("setWifi")};
    runTask(second->confirm());
    EXPECT_TRUE(toastShown(QStringLiteral("radio busy")));
    EXPECT_FALSE(second->isPanelClosed());
    device->faults() = {};
    runTask(second->confirm());
    EXPECT_TRUE(second->isPanelClosed());
    // The request carries the switch alone; the password typed back in above is not part of it.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("setWifi")).last().params, (Json {{"wifi", false}}));
}

// A device may quote what it was sent in its error text. The typed phrase must then be replaced
// before the text reaches the toast or the log.
TEST_F(SettingWifiTest, AFailureQuotingTheTypedPassPhraseShowsItMasked)
{
    auto* panel = show(new SettingWifi(openDevice()));
    ASSERT_TRUE(waitUntil([&] { return !panel->loading(); }));
    panel->passwordInput(0)->setText(QStringLiteral("correct horse 77"));
    device->faults().httpStatus = 500;
    device->faults().errorText = QStringLiteral("cannot join home with correct horse 77");
    device->faults().onlyMethods = {QStringLiteral("setWifi")};
    // Empties the log so that the loop below looks at entries from this save.
    clearLogs();
    runTask(panel->confirm());
    EXPECT_TRUE(toastShown(QStringLiteral("cannot join home with ***")));
    for (const LogMessage& entry : AppLog::historyLogs()) {
        // Looks for one word of the phrase, so an entry that holds just a part of it fails as
        // well.
        EXPECT_FALSE(entry.message.contains(QStringLiteral("horse"))) << entry.message.toStdString();
    }
}

// ---- Ethernet --------------------------------------------------------------------------------

class SettingNetworkTest : public SettingsTest { };

TEST_F(SettingNetworkTest, StaticChecksDhcpParamsAndWarnings)
{
    auto* panel = show(new SettingNetwork(openDevice()));
    // The form starts with the page's own address and takes the device's once the answer is in;
    // typing before that could be overwritten.
    ASSERT_TRUE(waitUntil([&] { return panel->draft().address == QStringLiteral("192.0.2.50"); }));
    EXPECT_EQ(panel->mode(), NetConfigMode::staticMode);
    panel->input(NetworkField::address)->setText(QStringLiteral(" 192.0.2.010 "));
    runTask(panel->confirm());
    EXPECT_TRUE(toastShown(QStringLiteral("Invalid IP Address format")));
    EXPECT_EQ(panel->input(NetworkField::address)->text(), QStringLiteral("192.0.2.010")) << "trimmed in place";
    EXPECT_EQ(rpcCount("setNetConfig"), 0);

    // Under DHCP the device gets its address elsewhere, so the field can still be read but not
    // edited.
    panel->chooseMode(NetConfigMode::dhcp);
    EXPECT_TRUE(panel->input(NetworkField::address)->isReadOnly());
    // A success with warnings: the save counts as done and the panel closes, and the warnings
    // appear in a toast of their own, one per line.
    device->setReply(QStringLiteral("setNetConfig"), Json::parse(R"({"code": "200", "msg": "success", "data": {
        "config": {"interface": "eth0", "mode": "dhcp"}, "persisted": true, "applied": true,
        "routeUpdated": false, "dnsUpdated": false, "warnings": ["link down", "no lease yet"]}})"));
    runTask(panel->confirm());
    EXPECT_TRUE(panel->isPanelClosed());
    EXPECT_TRUE(toastShown(kSuccessful));
    // The request for DHCP leaves out address, netmask and gateway, although the form still holds
    // an address.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("setNetConfig"))[0].params,
        Json::parse(R"({"interface":"eth0","mode":"dhcp","applyImmediately":true})"));
    EXPECT_TRUE(toastShown(QStringLiteral("link down\nno lease yet"), 5s));
}

TEST_F(SettingNetworkTest, AnUnreadableReplyFailsAndTheFormKeepsItsStart)
{
    // The reply reports success but names a mode the panel does not know. It is refused as a
    // whole, so not even its readable parts change the form.
    device->setReply(QStringLiteral("getNetConfig"),
        Json::parse(R"({"code": "200", "msg": "success", "data": {"config": {"interface": "eth0", "mode": "auto"}}})"));
    auto* panel = show(new SettingNetwork(openDevice()));
    ASSERT_TRUE(toastShown(kFailed));
    EXPECT_EQ(panel->mode(), NetConfigMode::staticMode);
    EXPECT_EQ(panel->input(NetworkField::address)->text(), QStringLiteral("127.0.0.1")) << "the page's address";
    // Takes the prepared reply away again, so the simulator answers by itself from here on.
    device->setReply(QStringLiteral("getNetConfig"), std::nullopt);
    panel->input(NetworkField::netmask)->setText(QStringLiteral("255.255.255.0"));
    panel->input(NetworkField::gateway)->setText(QStringLiteral("127.0.0.254"));
    runTask(panel->confirm());
    // The save names an interface although the read failed.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("setNetConfig"))[0].params["interface"], "eth0");
}

// ---- camera, watermark, battery, factory --------------------------------------------------------

class SmallPanelsTest : public SettingsTest { };

TEST_F(SmallPanelsTest, CameraReadsItsSettingsAndChecksTheExposure)
{
    const DeviceScope scope = openDevice();
    // The exposure is set in microseconds and shown in whole milliseconds: 15500 becomes 15, the
    // rest being dropped. The save at the end sends 15 back as 15000.
    runTask(scope.settings().apiClient().setIsp(1, 15500, 3000));
    int saved = 0;
    auto* panel = show(new SettingCamera(scope, 1, [&saved] { ++saved; }));
    ASSERT_TRUE(waitUntil([&] { return panel->exposure() == 15; }));
    EXPECT_EQ(panel->gain(), 3000);
    for (const KitChoiceTag* tag : panel->gainTags()) {
        EXPECT_FALSE(tag->isChecked()) << "3000 is none of the choices";
    }
    device->clearRequests();
    // The number field takes 0 although the range is 1 to 40, so confirm() is where the value is
    // stopped.
    panel->exposureInput()->setValue(0);
    runTask(panel->confirm());
    EXPECT_TRUE(toastShown(QStringLiteral("Exposure time must be between 1ms and 40ms")));
    EXPECT_EQ(rpcCount("ispCtl"), 0);

    panel->exposureInput()->setValue(15);
    refuse(*device, QStringLiteral("ispCtl"));
    runTask(panel->confirm());
    EXPECT_TRUE(toastShown(kFailed));
    // The saved callback belongs to a successful save; neither the range error nor the refusal may
    // run it.
    EXPECT_EQ(saved, 0);
    device->faults() = {};
    runTask(panel->confirm());
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(device->rpcRequests(QStringLiteral("ispCtl")).last().params,
        Json::parse(R"({"action":"setConfig","isp":[{"cameraId":1,"expTime":15000,"gain":3000}]})"));
}

TEST_F(SmallPanelsTest, WatermarkAndBatteryPublishTheirEditedCopy)
{
    const DeviceScope scope = openDevice();
    auto* watermark = show(new SettingWatermark(scope, {}));
    // This switch belongs to the region mark, which the device had on.
    watermark->toggle(1)->click();
    device->clearRequests();
    runTask(watermark->confirm());
    // The watermark panel sends its three flags together, also the two that did not change, unlike
    // the battery panel below.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wySetAttributes"))[0].params,
        Json::parse(R"({"showCameraId":true,"showROI":false,"showTs":true})"));
    // The holder gets the edited copy directly after the save, which is why no new read follows.
    EXPECT_FALSE(holder->state().deviceAttribute->showROI) << "the device had it on";
    EXPECT_EQ(rpcCount("getAttribute"), 0) << "no new read";

    auto* battery = show(new SettingBatteryManagement(scope));
    // Two clicks bring the switch back to where it started, so the draft equals the attributes
    // again.
    battery->cutoffSwitch()->click();
    battery->cutoffSwitch()->click();
    runTask(battery->confirm());
    EXPECT_TRUE(battery->isPanelClosed());
    // The single write counted here is the watermark's from above.
    EXPECT_EQ(rpcCount("wySetAttributes"), 1) << "switched back: nothing sent";

    auto* refused = show(new SettingBatteryManagement(scope));
    refused->cutoffSwitch()->click();
    refuse(*device, QStringLiteral("wySetAttributes"));
    runTask(refused->confirm());
    EXPECT_TRUE(toastShown(kFailed));
    // The edited copy is published after the device accepts it, so a refusal leaves the holder's
    // value alone; the retry from the same panel then changes it.
    EXPECT_FALSE(holder->state().deviceAttribute->batteryLoadCutoff);
    device->faults() = {};
    runTask(refused->confirm());
    EXPECT_EQ(
        device->rpcRequests(QStringLiteral("wySetAttributes")).last().params, (Json {{"batteryLoadCutoff", true}}));
    EXPECT_TRUE(holder->state().deviceAttribute->batteryLoadCutoff);
}

TEST_F(SmallPanelsTest, TheFactoryPanelWritesTheProfilesOwnSerialNumberAndNeverANullModel)
{
    const DeviceScope scope = openDevice();
    auto* panel = show(new SettingConfig(scope));
    EXPECT_TRUE(panel->busy());
    // Confirms while the profile is still being read, when there is no model to write yet.
    runTask(panel->confirm());
    ASSERT_TRUE(waitUntil([&] { return !panel->busy(); }));
    EXPECT_EQ(panel->model(), QStringLiteral("M4R"));
    // The list shows a display name with a hyphen, while the value kept and sent is M4R.
    EXPECT_EQ(panel->modelChoice()->currentText(), QStringLiteral("M4-R"));
    panel->chooseModel(QStringLiteral("M4DV"));
    runTask(panel->confirm());
    EXPECT_TRUE(panel->isPanelClosed());
    const auto posts = device->requests();
    // The profile is a plain request and not an RPC, so it is searched for by HTTP method and
    // path; the last match is kept.
    Json body;
    for (const auto& r : posts) {
        if (r.httpMethod == QLatin1String("POST") && r.path == QLatin1String("/api/device_profile")) {
            body = r.json;
        }
    }
    // Serial number and manufacturer are carried over from the profile that was read, and the
    // chosen model replaces the old one.
    EXPECT_EQ(body, Json::parse(R"({"model":"M4DV","serialNumber":"SIM-0001","manufacturer":"Simulated"})"));
    EXPECT_EQ(holder->state().deviceAttribute->model, QStringLiteral("M4DV"));

    // After a failed read nothing is written.
    device->faults().httpStatus = 500;
    // The HTTP method in front limits the fault to reading. A write would still be answered, so
    // the empty request list below shows that the panel itself holds back.
    device->faults().onlyMethods = {QStringLiteral("GET /api/device_profile")};
    auto* failed = show(new SettingConfig(scope));
    ASSERT_TRUE(toastShown(QStringLiteral("Failed")));
    ASSERT_TRUE(waitUntil([&] { return !failed->busy(); }));
    device->clearRequests();
    runTask(failed->confirm());
    // Leaves time for a write sent by mistake to arrive before the list is checked.
    spinEventLoop(100ms);
    EXPECT_TRUE(device->requests().isEmpty());
    EXPECT_FALSE(failed->isPanelClosed());
}
