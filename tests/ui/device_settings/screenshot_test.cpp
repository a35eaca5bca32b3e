// Draws the device settings as a user sees them: the tab with its information block, every
// panel the grid opens, the restart question, the cloud uplink popup and the firmware update
// page during a roll-out, in English, simplified and traditional Chinese and Russian, at a wide and a narrow size.
// Skipped unless WY_SCREENSHOT_DIR names a folder for the pictures.
#include "settings_fixture.h"

#include "app/l10n/app_localizer.h"
#include "ui/device_settings/cloud_connection_settings.h"
#include "ui/device_settings/logic/ota_controller.h"
#include "ui/device_settings/ota_update_page.h"
#include "ui/device_settings/setting_tab.h"

#include <QDialog>
#include <QDir>
#include <QProgressBar>
#include <QStyleFactory>

namespace {

// Walks the settings views through languages and window sizes and writes one picture per state.
// save() lets the event loop run first so that layout and late answers reach the picture; a failed
// check in it ends that call, not the test. The tab and its dialogs are built anew for each size
// after the language is set, and a dialog is rejected before the next one opens, because
// openDialogOf() picks by visibility. The firmware page comes last and stays open while the
// language changes under it.
void save(QWidget* widget, const QString& name)
{
    spinEventLoop(300ms);
    const QImage image = widget->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString dir = qEnvironmentVariable("WY_SCREENSHOT_DIR");
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QStringLiteral("/settings_") + name + QStringLiteral(".png")));
}

// The dialog the last action opened over the window.
QDialog* openDialogOf(QWidget* window)
{
    // A rejected dialog may still be a child of the window, so hidden ones are passed over; of
    // several visible ones the last in findChildren order is returned.
    QDialog* last = nullptr;
    for (QDialog* d : window->findChildren<QDialog*>()) {
        if (d->isVisible()) {
            last = d;
        }
    }
    return last;
}

} // namespace

class SettingsScreenshotTest : public SettingsTest { };

TEST_F(SettingsScreenshotTest, viewsInThreeLanguages)
{
    if (qEnvironmentVariableIsEmpty("WY_SCREENSHOT_DIR")) {
        GTEST_SKIP() << "WY_SCREENSHOT_DIR is not set";
    }
    // Qt draws the Fusion style itself, so the pictures do not depend on the desktop's native
    // style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    saveWithEntity(QString::fromLatin1(kEntityId));
    signIn();
    // The factory panel is in the grid only in advanced mode.
    setAdvancedMode(true);
    platform.setFirmwarePace(400ms);
    device->device().setModel(QStringLiteral("M4DV")); // a model with Wi-Fi: every panel is drawn
    const DeviceScope scope = openDevice();
    const std::pair<Language, const char*> languages[]
        = {{Language::en_US, "en"}, {Language::zh_CN, "zh"}, {Language::zh_HK, "hk"}, {Language::ru_RU, "ru"}};
    const std::pair<SettingEntry, const char*> panels[]
        = {{SettingEntry::deviceInfo, "info"}, {SettingEntry::parameterConfig, "params"},
            {SettingEntry::fillLight, "pwm"}, {SettingEntry::batteryManagement, "battery"},
            {SettingEntry::ethernetConfig, "ethernet"}, {SettingEntry::wifiSettings, "wifi"},
            {SettingEntry::timeAndRegion, "time"}, {SettingEntry::factoryConfig, "factory"},
            {SettingEntry::restart, "restart"}, {SettingEntry::shutdown, "shutdown"}};
    for (const auto& [language, tag] : languages) {
        AppLocalizer::instance().setLanguage(language);
        // The suffix ends the file name: the wide tab in English becomes settings_tab_1280_en.png,
        // and the information panel at 900 becomes settings_info_900_en.png.
        const QString suffix = QLatin1Char('_') + QString::fromLatin1(tag);
        for (const QSize size : {QSize(1280, 900), QSize(640, 320)}) {
            window->resize(size);
            auto* tab = new SettingTab(scope, {}, window.get());
            tab->resize(size);
            tab->show();
            // The wait for the measuring state works on the English header. A header without the
            // word Status, as in a translation, satisfies the second condition at once.
            ASSERT_TRUE(waitUntil([&] {
                return tab->headerText().endsWith(QStringLiteral("Measuring"))
                    || !tab->headerText().contains(QStringLiteral("Status"));
            }));
            tab->toggleExpanded();
            save(window.get(), QStringLiteral("tab_%1").arg(size.width()) + suffix);
            delete tab;
        }
        for (const QSize size : {QSize(900, 760), QSize(640, 320)}) {
            window->resize(size);
            auto* tab = new SettingTab(scope, {}, window.get());
            tab->resize(size);
            tab->show();
            spinEventLoop(300ms);
            for (const auto& [entry, name] : panels) {
                if (!tab->entries().contains(entry)) {
                    continue;
                }
                tab->activate(entry);
                // Gives the panel time to read its values from the device before it is drawn.
                spinEventLoop(600ms);
                QDialog* dialog = openDialogOf(window.get());
                ASSERT_NE(dialog, nullptr) << name;
                save(dialog, QString::fromLatin1(name) + QStringLiteral("_%1").arg(size.width()) + suffix);
                // Hides this dialog before the next entry opens one, so that the next lookup
                // cannot return it.
                dialog->reject();
                spinEventLoop(100ms);
            }
            delete tab;
        }
        window->resize(900, 760);

        QPointer<CloudConnectionPopup> cloud = showCloudConnectionSettings(window.get(), scope, true);
        ASSERT_NE(cloud, nullptr);
        spinEventLoop(600ms);
        save(cloud, QStringLiteral("cloud") + suffix);
        cloud->reject();
    }

    // The firmware page while a new firmware rolls out, in the three languages.
    auto* page = show(new OtaUpdatePage(scope, 50ms));
    page->resize(450, 700);
    // The firmware list has to be loaded before its first item can be chosen.
    ASSERT_TRUE(waitUntil([&] { return !page->controller().loading(); }));
    page->controller().choose(0);
    runTask(page->controller().startUpdate());
    // Progress above zero shows that the roll-out is under way, so the pictures do not catch the
    // page before it starts.
    ASSERT_TRUE(waitUntil([&] { return page->progressBar()->value() > 0; }, 10s));
    for (const auto& [language, tag] : languages) {
        AppLocalizer::instance().setLanguage(language);
        save(page, QStringLiteral("ota_") + QString::fromLatin1(tag));
    }
    AppLocalizer::instance().setLanguage(Language::zh_CN);
}
