// Draws the device list as the operator sees it: cards of simulated devices (one
// answering, one away, one marked online by the platform), the empty list, a search
// without match, the scan, rename and delete dialogs and the add form, in English and
// Chinese. Skipped unless WY_SCREENSHOT_DIR names a folder for the pictures.
#include "device_list_fixture.h"

#include "app/l10n/app_l10n.h"
#include "app/login/login_state.h"
#include "app/settings/preference_store.h"
#include "device_simulator.h"
#include "kit/kit_dialog.h"
#include "storage/device_database.h"
#include "storage/wy_device_repository.h"
#include "ui/device_list/device_discovery_page.h"
#include "ui/device_list/device_grid.h"
#include "ui/device_list/device_item.h"
#include "ui/device_list/device_save_page.h"
#include "ui/device_list/logic/discovery_preferences.h"
#include "ui/device_list/scan_dialog.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QStyleFactory>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A page context whose login state is `login`.
PageContextPtr contextWith(LoginState& login)
{
    // The context gets the address of `login`, not a copy, so the login state has to outlive every
    // page built with this context.
    auto context = std::make_shared<PageContext>();
    context->loginState = &login;
    return context;
}

// Spins the event loop for 150 ms first, so that pending layout and paint events are done before
// the widget is grabbed. A failed ASSERT here leaves only this helper; the calling test goes on to
// its next picture.
void save(QWidget* widget, const QString& name)
{
    testsupport::spinEventLoop(150ms);
    const QImage image = widget->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString dir = qEnvironmentVariable("WY_SCREENSHOT_DIR");
    // Makes missing parent folders too and accepts a folder that exists. Its result is not
    // checked: a folder that could not be made shows up as a failed save on the next line.
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QStringLiteral("/device_list_") + name + QStringLiteral(".png")));
}

// Replaces the platform's activity check. Only the entity saved below for WY-M4R-0001 matches, so
// no other card can be marked online through it.
QCoro::Task<bool> activeWhenNamed(QString entity)
{
    co_return entity == QLatin1String("uuid-online");
}

// Lets the page be built with a rename step that reaches no device.
QCoro::Task<> noRename(std::optional<QString>, QString)
{
    co_return;
}

} // namespace

class DeviceListScreenshotTest : public DeviceListTest { };

TEST_F(DeviceListScreenshotTest, pagesAndDialogsInEnglishAndChinese)
{
    // Comes before the simulators and the database are touched, so a skipped run leaves nothing
    // behind.
    if (qEnvironmentVariableIsEmpty("WY_SCREENSHOT_DIR")) {
        GTEST_SKIP() << "WY_SCREENSHOT_DIR is not set";
    }
    // Qt draws Fusion itself, so the pictures do not depend on the desktop's native style. The
    // application takes ownership of the style object.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    devicesim::DeviceSimOptions fixed;
    fixed.deviceId = QStringLiteral("WY-M4R-0001");
    fixed.model = QStringLiteral("M4R");
    fixed.dnsSd = false;
    devicesim::DeviceSimulator first(fixed);
    // The records saved below need the real port, so a simulator that did not start ends the test
    // here.
    ASSERT_NE(first.start(), 0);
    devicesim::DeviceSimOptions turning = fixed;
    turning.deviceId = QStringLiteral("WY-J3-0001");
    turning.model = QStringLiteral("J3");
    devicesim::DeviceSimulator second(turning);
    ASSERT_NE(second.start(), 0);

    WyDeviceRepository::SaveOptions a {QStringLiteral("127.0.0.1"), QStringLiteral("M4R"), first.port()};
    testsupport::runTask(WyDeviceRepository(DatabaseWorker::instance())
                             .saveDevice(QStringLiteral("WY-M4R-0001"), QStringLiteral("uuid-online"),
                                 QStringLiteral("Fixed camera on the north slope of the dam"), true, true, a));
    WyDeviceRepository::SaveOptions b {QStringLiteral("127.0.0.1"), QStringLiteral("J3"), second.port()};
    testsupport::runTask(
        WyDeviceRepository(DatabaseWorker::instance())
            .saveDevice(QStringLiteral("WY-J3-0001"), std::nullopt, QStringLiteral("Turning camera"), true, true, b));
    // No simulator of this test was started on port 9, so this is the card of the device that is
    // away.
    WyDeviceRepository::SaveOptions c {QStringLiteral("127.0.0.1"), QStringLiteral("M4D-ECO"), 9};
    testsupport::runTask(WyDeviceRepository(DatabaseWorker::instance())
                             .saveDevice(QStringLiteral("SN12345678"), std::nullopt,
                                 QStringLiteral("SN12345678(manual)"), true, true, c));
    testsupport::runTask(
        DeviceDatabase(DatabaseWorker::instance()).updateDevicePin(QStringLiteral("WY-J3-0001"), true));
    // The calibrations are cached before any page exists, because the wait below also requires the
    // card's focal text to be filled. Camera 2 (16) is listed ahead of camera 1 (8).
    WyDeviceAttribute attributes;
    attributes.model = QStringLiteral("M4R");
    FactoryCalibration cam1;
    cam1.cameraId = 1;
    cam1.focalLength = 8;
    FactoryCalibration cam2;
    cam2.cameraId = 2;
    cam2.focalLength = 16;
    attributes.cameraFactoryCalibrations
        = QList<FactoryCalibrationRef> {shareCalibration(cam2), shareCalibration(cam1)};
    testsupport::runTask(
        WyDeviceRepository(DatabaseWorker::instance()).cacheDeviceAttribute(QStringLiteral("WY-M4R-0001"), attributes));

    // These three are declared outside the loop because each page refers to them by address or
    // reference. Being shared, they also carry their state from the English round into the Chinese
    // one.
    MemoryPreferenceStore store;
    FakeConnectivityWatcher connectivity;
    ManualLoginState login;
    login.setAuthenticated(true, QStringLiteral("ops"));
    for (const Language language : {Language::en_US, Language::zh_CN}) {
        // Set before the page is built, so that texts taken during construction are already in
        // this language.
        AppLocalizer::instance().setLanguage(language);
        const QString suffix = language == Language::en_US ? QStringLiteral("en") : QStringLiteral("zh");
        DeviceListPageDeps deps;
        deps.makeDiscovery = [&connectivity](const ScanSources&) { return savedDevicesOnly(connectivity); };
        deps.preferences = &store;
        deps.context = contextWith(login);
        deps.checkActive = activeWhenNamed;
        deps.renameOnDevice = noRename;
        deps.probeTiming = ReachabilityProbe::Timing {50, 400, 100, 5000};
        QWidget window;
        window.resize(1040, 640);
        // The window owns the page and deletes it at the end of the round.
        auto* page = new DeviceDiscoveryPage(deps, &window);
        page->resize(window.size());
        window.show();
        // Cards appear and fill in asynchronously, so the lambda tests the pointer before asking
        // it anything. The picture is taken only once the card is reachable, online and has its
        // focal text.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            DeviceItem* card = page->grid()->card(QStringLiteral("WY-M4R-0001"));
            return card && card->showsAvailable() && card->showsOnline() && !card->focalText().isEmpty();
        }));
        save(&window, QStringLiteral("list_") + suffix);

        page->model()->openSearch();
        page->model()->setSearchText(QStringLiteral("nothing like it"));
        save(&window, QStringLiteral("no_match_") + suffix);
        // Ends the filter before the next steps, which use the result of `card()` without a null
        // check.
        page->model()->closeSearch();

        // Discovery stops before the dialogs open, so that it does not change the cards while they
        // are being pictured.
        page->model()->service()->stopDiscovery();
        page->editDevice(page->grid()->card(QStringLiteral("WY-J3-0001"))->device());
        auto* edit = page->findChild<KitDialog*>();
        ASSERT_NE(edit, nullptr);
        save(edit, QStringLiteral("rename_") + suffix);
        // Rejecting keeps the saved name, and the same for the deletion below: the second round
        // reads the same database and looks up the same cards.
        edit->reject();

        page->grid()->card(QStringLiteral("SN12345678"))->confirmDeleteDevice();
        // The dialog is a descendant of its card, so it is searched there and not on the page.
        auto* remove = page->grid()->card(QStringLiteral("SN12345678"))->findChild<KitDialog*>();
        ASSERT_NE(remove, nullptr);
        save(remove, QStringLiteral("delete_") + suffix);
        remove->reject();

        ScanDialog scan(
            ScanDialogRequest {true, AppL10n::current().autoStart(), true, true, false}, true, nullptr, page);
        // `show()` returns at once, whereas `exec()` would block before the picture could be
        // taken.
        scan.show();
        save(&scan, QStringLiteral("scan_dialog_") + suffix);

        // Both callbacks are empty, so the form can be shown without storing a device.
        DeviceSave form([](DeviceSaveItem) -> QCoro::Task<> { co_return; }, [] {});
        form.resize(800, 560);
        form.show();
        // Key events make the line edit emit `textEdited`, which `setText()` does not, so the form
        // reacts as it does to a user's typing.
        QTest::keyClicks(form.identifierField(), QStringLiteral(" "));
        save(&form, QStringLiteral("add_form_") + suffix);
    }

    // The empty list with its buttons.
    AppLocalizer::instance().setLanguage(Language::en_US);
    // The order matters: the databases are closed before the app folders change, or the open ones
    // would still hold the three devices saved above.
    testsupport::runTask(DatabaseWorker::instance().closeAllDatabases());
    testsupport::TempAppDirs empty;
    // Preferences are stored as text, hence "false" and "true" as strings. They are set before the
    // page below is built on the same store.
    store.setString(DiscoveryPreferences::kAutoDiscovery, QStringLiteral("false"));
    store.setString(DiscoveryPreferences::kNotAskStartScan, QStringLiteral("true"));
    DeviceListPageDeps deps;
    deps.makeDiscovery = [&connectivity](const ScanSources&) { return savedDevicesOnly(connectivity); };
    deps.preferences = &store;
    deps.context = contextWith(login);
    // No device is saved now, so the activity check, the rename step and the probe timing stay at
    // their defaults.
    DeviceDiscoveryPage page(deps);
    page.resize(1040, 640);
    page.show();
    save(&page, QStringLiteral("empty_en"));
}
