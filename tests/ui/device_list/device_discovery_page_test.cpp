// The device list page as the operator sees it: placeholders, header, search, the grid
// keyed by device id, and the edit button that needs a signed-in user.
#include "device_list_fixture.h"

#include "app/login/login_state.h"
#include "app/router/page_registry.h"
#include "app/settings/preference_store.h"
#include "device_simulator.h"
#include "storage/wy_device_repository.h"
#include "ui/device_list/device_discovery_page.h"
#include "ui/device_list/device_grid.h"
#include "ui/device_list/device_item.h"
#include "ui/device_list/device_list_pages.h"
#include "ui/device_list/discovery_preferences.h"
#include "ui/device_list/saved_devices_discovery.h"
#include "ui/kit/kit_app_bar.h"
#include "ui/kit/kit_button.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;

class DeviceDiscoveryPageTest : public DeviceListTest {
protected:
    MemoryPreferenceStore store;
    ManualLoginState login;
    FakeDiscoveryFactory services;
    int updateChecks = 0;
    QStringList pushed;

    std::unique_ptr<DeviceDiscoveryPage> makePage()
    {
        DeviceListPageDeps deps;
        deps.makeDiscovery = services.factory();
        deps.preferences = &store;
        deps.login = &login;
        deps.probeTiming = ReachabilityProbe::Timing{40, 60, 40, 5000};
        deps.startUpdateCheck = [this](QWidget*) { ++updateChecks; };
        deps.pushPage = [this](QWidget* page) {
            pushed << page->metaObject()->className();
            delete page;
        };
        auto page = std::make_unique<DeviceDiscoveryPage>(std::move(deps));
        page->resize(1000, 700);
        page->show();
        testsupport::spinEventLoop(20ms);
        return page;
    }
};

TEST_F(DeviceDiscoveryPageTest, anEmptyListOffersScanAndAddWhileNotScanning)
{
    store.setString(DiscoveryPreferences::kAutoDiscovery, QStringLiteral("false"));
    store.setString(DiscoveryPreferences::kNotAskStartScan, QStringLiteral("true"));
    auto page = makePage();
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("Devices Discover"));
    EXPECT_TRUE(page->showsPlaceholder());
    EXPECT_EQ(page->placeholderTitle(), QStringLiteral("No device found"));
    EXPECT_EQ(page->placeholderText(), QStringLiteral("Click the button to start scanning"));
    EXPECT_TRUE(page->placeholderButtonsShown());
    EXPECT_TRUE(page->gridIgnoresInput());
    EXPECT_EQ(page->headerText(), QStringLiteral("Found 0 devices"));
    EXPECT_FALSE(page->showsProgress());
    EXPECT_EQ(page->scanButton()->toolTip(), QStringLiteral("Start Scan"));
    EXPECT_EQ(updateChecks, 1);
    page->placeholderAddButton()->click();
    EXPECT_EQ(pushed, QStringList{QStringLiteral("DeviceSave")});

    // Scanning: the placeholder says so and lets the grid take input.
    FakeDiscovery& service = services.last();
    service.running = true;
    service.publish();
    EXPECT_EQ(page->placeholderText(), QStringLiteral("Scanning devices..."));
    EXPECT_FALSE(page->placeholderButtonsShown());
    EXPECT_FALSE(page->gridIgnoresInput());
    EXPECT_TRUE(page->showsProgress());
    EXPECT_TRUE(page->headerShowsScanning());
    EXPECT_EQ(page->scanButton()->toolTip(), QStringLiteral("Stop Scan"));
}

TEST_F(DeviceDiscoveryPageTest, cardsFollowTheListByIdAndTheHeaderCountsMatches)
{
    services.saved = {device(QStringLiteral("WY-1"), QStringLiteral("North")),
                      device(QStringLiteral("WY-2"), QStringLiteral("South"), QStringLiteral("127.0.0.1"))};
    auto page = makePage();
    ASSERT_EQ(page->grid()->cards().size(), 2);
    // While a scan runs the placeholder lies behind the grid, without its title.
    EXPECT_TRUE(page->showsPlaceholder());
    EXPECT_TRUE(page->placeholderTitle().isEmpty());
    EXPECT_FALSE(page->gridIgnoresInput());
    DeviceItem* south = page->grid()->card(QStringLiteral("WY-2"));
    EXPECT_EQ(south->titleText(), QStringLiteral("South"));
    EXPECT_EQ(south->idText(), QStringLiteral("ID: WY-2"));
    EXPECT_EQ(page->headerText(), QStringLiteral("Found 2 devices"));

    // Republished in another order with a new name: the same card, moved and renamed.
    FakeDiscovery& service = services.last();
    service.saved = {device(QStringLiteral("WY-2"), QStringLiteral("South gate"), QStringLiteral("127.0.0.1")),
                     device(QStringLiteral("WY-1"), QStringLiteral("North"))};
    service.publish();
    EXPECT_EQ(page->grid()->cards().first(), south);
    EXPECT_EQ(south->titleText(), QStringLiteral("South gate"));
    EXPECT_LT(south->geometry().x(), page->grid()->card(QStringLiteral("WY-1"))->geometry().x());

    page->searchButton()->click();
    EXPECT_TRUE(page->showsSearchBar());
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("Search by device name, ID or IP address"));
    EXPECT_TRUE(page->clearSearchButton()->isHidden());
    QTest::keyClicks(page->searchField(), QStringLiteral("NORTH"));
    EXPECT_EQ(page->headerText(), QStringLiteral("Found 1 devices"));
    EXPECT_EQ(page->grid()->cards().size(), 1);
    EXPECT_FALSE(page->clearSearchButton()->isHidden());
    QTest::keyClicks(page->searchField(), QStringLiteral("x"));
    EXPECT_TRUE(page->showsNoMatch());
    EXPECT_FALSE(page->showsPlaceholder());
    page->clearSearchButton()->click();
    EXPECT_EQ(page->grid()->cards().size(), 2);
    EXPECT_TRUE(page->showsSearchBar());
    // Escape is a back navigation: it leaves the search mode.
    QTest::keyClicks(page->searchField(), QStringLiteral("south"));
    QTest::keyClick(page->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(page->showsSearchBar());
    EXPECT_EQ(page->grid()->cards().size(), 2);
}

TEST_F(DeviceDiscoveryPageTest, theEditButtonIsThereOnlyWhileSignedIn)
{
    services.saved = {device(QStringLiteral("WY-1"), QStringLiteral("North"))};
    auto page = makePage();
    DeviceItem* card = page->grid()->card(QStringLiteral("WY-1"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->editButton()->isHidden());
    login.setAuthenticated(true, QStringLiteral("ops"));
    EXPECT_FALSE(card->editButton()->isHidden());
    EXPECT_EQ(card->editButton()->toolTip(), QStringLiteral("Edit"));
    EXPECT_EQ(card->pinButton()->toolTip(), QStringLiteral("Top"));
    EXPECT_EQ(card->deleteButton()->toolTip(), QStringLiteral("Delete"));
    login.setAuthenticated(false);
    EXPECT_TRUE(card->editButton()->isHidden());
}

TEST_F(DeviceDiscoveryPageTest, aCardShowsAvailableForTheSimulatedDeviceAndTheLanguageFollows)
{
    devicesim::DeviceSimOptions options;
    options.deviceId = QStringLiteral("WY-SIM");
    options.model = QStringLiteral("J3");
    options.dnsSd = false;
    devicesim::DeviceSimulator sim(options);
    ASSERT_NE(sim.start(), 0);
    DiscoveredDevice d = device(QStringLiteral("WY-SIM"), QStringLiteral("Sim"), QStringLiteral("127.0.0.1"),
                                QStringLiteral("J3"));
    d.port = sim.port();
    services.saved = {d};
    auto page = makePage();
    DeviceItem* card = page->grid()->card(QStringLiteral("WY-SIM"));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return card->showsAvailable(); }));
    EXPECT_FALSE(card->showsOnline());
    AppLocalizer::instance().setLanguage(Language::zh_CN);
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("设备发现"));
    EXPECT_EQ(page->headerText(), QStringLiteral("发现 1 个设备"));
    page.reset();
    testsupport::spinEventLoop(50ms);
}

// The saved-device service the page uses until discovery sources are wired.
TEST_F(DeviceDiscoveryPageTest, savedDevicesAreListedEditedAndRemovedInTheStore)
{
    SavedDevicesDiscovery service;
    QList<QList<DiscoveredDevice>> lists;
    QObject::connect(&service, &DeviceListDiscovery::devicesChanged,
                     [&lists](const QList<DiscoveredDevice>& l) { lists << l; });
    testsupport::runTask(service.saveDeviceAndUpdate(QStringLiteral("SN1"), QStringLiteral("SN1(manual)"), true, {}));
    testsupport::runTask(
        service.saveDeviceAndUpdate(QStringLiteral("SN2"), QStringLiteral("Gate"), true, QStringLiteral("127.0.0.5")));
    ASSERT_EQ(lists.size(), 2);
    ASSERT_EQ(lists.last().size(), 2);
    EXPECT_EQ(lists.last()[0].id, QStringLiteral("SN2"));
    EXPECT_EQ(lists.last()[0].ipAddress, QStringLiteral("127.0.0.5"));
    EXPECT_EQ(lists.last()[1].ipAddress, QStringLiteral("127.0.0.1")); // the gateway (loopback here)
    testsupport::runTask(service.updateDevicePin(QStringLiteral("SN1"), true));
    EXPECT_EQ(lists.last()[0].id, QStringLiteral("SN1"));
    EXPECT_TRUE(lists.last()[0].pinTime.has_value());
    testsupport::runTask(service.updateDeviceName(QStringLiteral("SN1"), QStringLiteral("Dam")));
    EXPECT_EQ(lists.last()[0].name, QStringLiteral("Dam"));
    // Saving an existing device by hand replaces its name and keeps its address.
    testsupport::runTask(service.saveDeviceAndUpdate(QStringLiteral("SN2"), QStringLiteral("Gate 2"), true, {}));
    EXPECT_EQ(lists.last()[1].name, QStringLiteral("Gate 2"));
    EXPECT_EQ(lists.last()[1].ipAddress, QStringLiteral("127.0.0.5"));
    testsupport::runTask(service.removeDevice(QStringLiteral("SN1")));
    ASSERT_EQ(lists.last().size(), 1);
    testsupport::runTask(service.startDiscovery());
    EXPECT_TRUE(service.isRunning());
    service.dispose();
    const int count = static_cast<int>(lists.size());
    testsupport::runTask(service.loadSavedDevices());
    EXPECT_EQ(lists.size(), count);
}

TEST_F(DeviceDiscoveryPageTest, theHomeRouteShowsTheDeviceList)
{
    PageRegistry& pages = PageRegistry::instance();
    registerDeviceListPages(pages);
    ASSERT_TRUE(pages.has(QStringLiteral("wy_home")));
    RouteMatch match;
    match.chain = {QStringLiteral("wy_home")};
    std::unique_ptr<QWidget> page(pages.create(QStringLiteral("wy_home"), match));
    EXPECT_NE(qobject_cast<DeviceDiscoveryPage*>(page.get()), nullptr);
    page.reset();
    testsupport::spinEventLoop(50ms);
}

TEST_F(DeviceDiscoveryPageTest, renamingWithoutAnEntityIdFailsWithoutARoute)
{
    EXPECT_THROW(testsupport::runTask(renameThroughPlatform(std::nullopt, QStringLiteral("x"))), std::runtime_error);
    try {
        testsupport::runTask(renameThroughPlatform(std::nullopt, QStringLiteral("x")));
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("没有可用的连接方式"));
    }
}
