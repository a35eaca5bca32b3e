// The device list page as the operator sees it: placeholders, header, search, the grid
// keyed by device id, and the edit button that needs a signed-in user.
#include "device_list_fixture.h"

#include "app/device_page/home_app_bar.h"
#include "app/login/login_state.h"
#include "app/router/page_registry.h"
#include "app/router/router.h"
#include "app/router/router_view.h"
#include "app/settings/preference_store.h"
#include "device/thingsboard_platform_link.h"
#include "device/wy_api_client.h"
#include "device_simulator.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_toast.h"
#include "platform/secret_store.h"
#include "platform/thingsboard_client.h"
#include "platform/token_storage.h"
#include "platform_sim.h"
#include "storage/wy_device_repository.h"
#include "support/kit_probe.h"
#include "support/test_page_context.h"
#include "ui/device_home/device_overview.h"
#include "ui/device_list/device_discovery_page.h"
#include "ui/device_list/device_grid.h"
#include "ui/device_list/device_item.h"
#include "ui/device_list/device_list_pages.h"
#include "ui/device_list/device_save_page.h"
#include "ui/device_list/logic/discovery_preferences.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using namespace std::chrono_literals;

class DeviceDiscoveryPageTest : public DeviceListTest {
protected:
    MemoryPreferenceStore store;
    ManualLoginState login;
    FakeDiscoveryFactory services;
    int updateChecks = 0;
    // Class names, not pointers, because the push callback in makePage() deletes a page as soon as
    // it has noted it.
    QStringList pushed;

    testsupport::TestPageContext pageContext;

    // Overwrites the context, discovery factory, preferences, probe timing and update check in the
    // given deps; other entries, such as renameOnDevice, reach the page as the caller set them.
    std::unique_ptr<DeviceDiscoveryPage> makePage(DeviceListPageDeps deps = {})
    {
        pageContext.context->loginState = &login;
        pageContext.context->push = [this](QWidget* page) {
            pushed << page->metaObject()->className();
            delete page;
        };
        deps.context = pageContext.context;
        deps.makeDiscovery = services.factory();
        deps.preferences = &store;
        deps.probeTiming = ReachabilityProbe::Timing {40, 60, 40, 5000};
        deps.startUpdateCheck = [this](QWidget*) { ++updateChecks; };
        auto page = std::make_unique<DeviceDiscoveryPage>(std::move(deps));
        page->resize(1000, 700);
        page->show();
        // Lets the show and layout events run, so that geometry and hit tests in the caller see a
        // laid-out page.
        testsupport::spinEventLoop(20ms);
        return page;
    }
};

TEST_F(DeviceDiscoveryPageTest, anEmptyListOffersScanAndAddWhileNotScanning)
{
    // Preferences are stored as text, hence "false" and not a bool. Both must be in the store
    // before the page is built, because the expectations below describe its idle first state.
    store.setString(DiscoveryPreferences::kAutoDiscovery, QStringLiteral("false"));
    store.setString(DiscoveryPreferences::kNotAskStartScan, QStringLiteral("true"));
    auto page = makePage();
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("Devices Discover"));
    EXPECT_TRUE(page->showsPlaceholder());
    EXPECT_EQ(page->placeholderTitle(), QStringLiteral("No device found"));
    EXPECT_EQ(page->placeholderText(), QStringLiteral("Click the button to start scanning"));
    EXPECT_TRUE(page->placeholderButtonsShown());
    // The placeholder lies over the grid, so while its buttons are offered the grid must leave the
    // mouse to them.
    EXPECT_TRUE(page->gridIgnoresInput());
    EXPECT_EQ(page->headerText(), QStringLiteral("Found 0 devices"));
    EXPECT_FALSE(page->showsProgress());
    EXPECT_EQ(page->scanButton()->toolTip(), QStringLiteral("Start Scan"));
    EXPECT_EQ(updateChecks, 1);
    // The push callback runs inside this click: it records the form's class name and deletes the
    // form, so only the name is left to check.
    page->placeholderAddButton()->click();
    EXPECT_EQ(pushed, QStringList {QStringLiteral("DeviceSave")});

    // Scanning: the placeholder says so and lets the grid take input.
    FakeDiscovery& service = services.last();
    // Setting the flag alone tells the page nothing; publish() delivers the new state, and the
    // checks follow without a turn of the event loop.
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
    // No preferences are stored here, so in contrast to the idle test the page is already scanning
    // when it first appears.
    services.saved = {device(QStringLiteral("WY-1"), QStringLiteral("North")),
        device(QStringLiteral("WY-2"), QStringLiteral("South"), QStringLiteral("127.0.0.1"))};
    auto page = makePage();
    ASSERT_EQ(page->grid()->cards().size(), 2);
    // While a scan runs over cards, the header says so; no placeholder text lies under
    // and beside the cards.
    EXPECT_TRUE(page->headerShowsScanning());
    EXPECT_FALSE(page->showsPlaceholder());
    EXPECT_FALSE(page->gridIgnoresInput());
    // Kept across the republish below, where comparing this pointer shows whether the card was
    // reused or built anew.
    DeviceItem* south = page->grid()->card(QStringLiteral("WY-2"));
    // A click on a card reaches the card, not the placeholder lying over the grid.
    QWidget* hit = page->childAt(south->mapTo(page.get(), south->rect().center()));
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == south || south->isAncestorOf(hit)) << hit->metaObject()->className();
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
    // Both cards fit in one row at the page width of 1000, so list order shows as x position: WY-2
    // now lies left of WY-1.
    EXPECT_LT(south->geometry().x(), page->grid()->card(QStringLiteral("WY-1"))->geometry().x());

    page->searchButton()->click();
    EXPECT_TRUE(page->showsSearchBar());
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("Search by device name, ID or IP address"));
    EXPECT_TRUE(page->clearSearchButton()->isHidden());
    // Upper case on purpose: "NORTH" has to match the name "North". The header then counts
    // matches, 1 of 2, and its wording stays plural.
    QTest::keyClicks(page->searchField(), QStringLiteral("NORTH"));
    EXPECT_EQ(page->headerText(), QStringLiteral("Found 1 devices"));
    EXPECT_EQ(page->grid()->cards().size(), 1);
    EXPECT_FALSE(page->clearSearchButton()->isHidden());
    // The key is appended, so the search text becomes "NORTHx" and matches neither device. That is
    // a different state from an empty list, and the scan placeholder must stay away.
    QTest::keyClicks(page->searchField(), QStringLiteral("x"));
    EXPECT_TRUE(page->showsNoMatch());
    EXPECT_FALSE(page->showsPlaceholder());
    // Clearing empties the search but stays in search mode; leaving the mode is a separate step,
    // tested with Escape below.
    page->clearSearchButton()->click();
    EXPECT_EQ(page->grid()->cards().size(), 2);
    EXPECT_TRUE(page->showsSearchBar());
    // Escape is a back navigation: it leaves the search mode.
    QTest::keyClicks(page->searchField(), QStringLiteral("south"));
    // Leaving search mode must drop the filter as well, otherwise only the card matching "south"
    // would remain.
    QTest::keyClick(page->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(page->showsSearchBar());
    EXPECT_EQ(page->grid()->cards().size(), 2);
}

TEST_F(DeviceDiscoveryPageTest, inTheSmallestWindowEveryCardCanBeScrolledClearOfTheAddButton)
{
    services.saved = {device(QStringLiteral("WY-1"), QStringLiteral("North")),
        device(QStringLiteral("WY-2"), QStringLiteral("South"), QStringLiteral("127.0.0.1"))};
    auto page = makePage();
    // Gives 500 by 288 pixels. It has to follow makePage(), which sizes the page to 1000 by 700.
    page->resize(640 - 140, 320 - 32); // the page's part of the smallest window
    // The scroll bar's maximum is only right once the new size has been laid out, so the events
    // run before it is read.
    testsupport::spinEventLoop(20ms);
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    testsupport::spinEventLoop(20ms);
    QToolButton* fab = page->floatingAddButton();
    // Both rectangles are mapped into page coordinates, since the two buttons have different
    // parents and their own geometries could not be compared.
    const QRect fabRect(fab->mapTo(page.get(), QPoint(0, 0)), fab->size());
    DeviceItem* last = page->grid()->cards().last();
    const QRect remove(last->deleteButton()->mapTo(page.get(), QPoint(0, 0)), last->deleteButton()->size());
    EXPECT_FALSE(remove.intersects(fabRect));
    // Goes further than the rectangle test: nothing else may cover the button's centre, and the
    // centre must really be inside the visible page.
    EXPECT_EQ(page->childAt(remove.center()), last->deleteButton());
}

// Many devices at once: one batch of cards at once, the rest in later turns of the
// event loop, in list order; a device that leaves the list before its card was made
// never gets one.
TEST_F(DeviceDiscoveryPageTest, aLongListGetsItsCardsInBatchesInListOrder)
{
    auto page = makePage();
    QList<DiscoveredDevice> many;
    for (int i = 0; i < 30; ++i) {
        // Padded to two digits, so i = 7 gives WY-07 and the ids run from WY-00 to WY-29.
        many.append(device(QStringLiteral("WY-%1").arg(i, 2, 10, QLatin1Char('0'))));
    }
    FakeDiscovery& service = services.last();
    service.saved = many;
    service.publish();
    // Read before the event loop turns again, so just the first batch exists. The header already
    // counts the whole list, not the cards made so far.
    EXPECT_EQ(page->grid()->cards().size(), DeviceGrid::kCardsPerTurn);
    EXPECT_EQ(page->headerText(), QStringLiteral("Found 30 devices"));
    // WY-29 is still waiting for its card at this point; the second publish withdraws it before
    // its batch comes up.
    many.removeLast();
    service.saved = many;
    service.publish();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->grid()->pendingCount() == 0; }));
    QStringList shown;
    for (DeviceItem* card : page->grid()->cards()) {
        shown << card->device().id;
    }
    QStringList listed;
    for (const DiscoveredDevice& d : many) {
        listed << d.id;
    }
    EXPECT_EQ(shown, listed);
    EXPECT_EQ(page->grid()->card(QStringLiteral("WY-29")), nullptr);
    const QList<DeviceItem*> cards = page->grid()->cards();
    // The first two cards share a row and the last one lies in a lower row, which shows that cards
    // made in later turns are laid out too.
    EXPECT_LT(cards[0]->geometry().x(), cards[1]->geometry().x());
    EXPECT_GT(cards.last()->geometry().y(), cards[0]->geometry().y());
}

TEST_F(DeviceDiscoveryPageTest, theEditButtonIsThereOnlyWhileSignedIn)
{
    services.saved = {device(QStringLiteral("WY-1"), QStringLiteral("North"))};
    auto page = makePage();
    DeviceItem* card = page->grid()->card(QStringLiteral("WY-1"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->editButton()->isHidden());
    // The card made while signed out has to react to the change itself; the list is not published
    // again.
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
    // The simulator does not announce itself, so the page knows the device only through the saved
    // entry below, with the port the simulator was given on start.
    options.dnsSd = false;
    devicesim::DeviceSimulator sim(options);
    ASSERT_NE(sim.start(), 0);
    DiscoveredDevice d
        = device(QStringLiteral("WY-SIM"), QStringLiteral("Sim"), QStringLiteral("127.0.0.1"), QStringLiteral("J3"));
    d.port = sim.port();
    services.saved = {d};
    auto page = makePage();
    DeviceItem* card = page->grid()->card(QStringLiteral("WY-SIM"));
    ASSERT_NE(card, nullptr);
    // Availability comes from real requests to the simulator, so it arrives some time after the
    // card is made and has to be waited for.
    ASSERT_TRUE(testsupport::waitUntil([&] { return card->showsAvailable(); }));
    EXPECT_FALSE(card->showsOnline());
    // Switches the language while the page is open: the existing title and header must change in
    // place, with the count of 1 kept.
    AppLocalizer::instance().setLanguage(Language::zh_CN);
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("设备发现"));
    EXPECT_EQ(page->headerText(), QStringLiteral("发现 1 个设备"));
    // Closing the page ends the card's loop: nothing more reaches the device.
    const auto probes = [&sim] {
        return std::count_if(sim.requests().begin(), sim.requests().end(),
            [](const devicesim::DeviceSimRequest& r) { return r.path == QLatin1String("/api/attribute"); });
    };
    page.reset();
    testsupport::spinEventLoop(50ms); // a request under way may still arrive
    // The baseline is taken after the short wait, so a request already on its way when the page
    // closed is not mistaken for a new one. The count must then hold for 400 ms.
    const auto sent = probes();
    testsupport::spinEventLoop(400ms);
    EXPECT_EQ(probes(), sent);
}

// The page over the discovery service: the add form's save goes through it, a refused
// id shows its error under the field, and the saved device appears as a card.
TEST_F(DeviceDiscoveryPageTest, aDeviceAddedByHandIsSavedThroughTheDiscoveryService)
{
    // Declared before the window, and so destroyed after it: the page, a child of the window, uses
    // a service built on this watcher.
    FakeConnectivityWatcher connectivity;
    store.setString(DiscoveryPreferences::kAutoDiscovery, QStringLiteral("false"));
    store.setString(DiscoveryPreferences::kNotAskStartScan, QStringLiteral("true"));
    QWidget window;
    window.resize(1000, 700);
    DeviceSave* form = nullptr;
    const int& pops = pageContext.log->backs;
    pageContext.context->loginState = &login;
    // Unlike the callback in makePage(), this one keeps the form alive by giving it the window as
    // parent. The form pointer stays null if another kind of page is pushed.
    pageContext.context->push = [&form, &window](QWidget* pushed) {
        pushed->setParent(&window);
        form = qobject_cast<DeviceSave*>(pushed);
    };
    DeviceListPageDeps deps;
    deps.context = pageContext.context;
    deps.makeDiscovery = [&connectivity](const ScanSources&) { return savedDevicesOnly(connectivity); };
    deps.preferences = &store;
    auto* page = new DeviceDiscoveryPage(deps, &window);
    page->resize(window.size());
    window.show();
    testsupport::spinEventLoop(50ms);
    page->openAddForm();
    ASSERT_NE(form, nullptr);
    // An id that cannot name a folder is refused by the form itself, in the user's
    // language, before the service is asked.
    QTest::keyClicks(form->identifierField(), QStringLiteral("a/b"));
    form->addButton()->click();
    testsupport::spinEventLoop(50ms);
    // Compared with the model's own text and not a literal, so the check holds in whatever
    // language is active.
    EXPECT_EQ(form->identifierErrorText(), DeviceSaveModel::identifierErrorOf(QStringLiteral("a/b")));
    EXPECT_EQ(window.findChild<KitToast*>(), nullptr);
    EXPECT_EQ(pops, 0);
    EXPECT_TRUE(page->grid()->cards().isEmpty());

    form->identifierField()->clear();
    // QLineEdit::clear() does not emit textEdited, which is sent for typing only, so the model is
    // emptied explicitly and "a/b" cannot linger in it.
    form->model()->setIdentifier(QString());
    QTest::keyClicks(form->identifierField(), QStringLiteral("SN4711"));
    QTest::keyClicks(form->ipField(), QStringLiteral("127.0.0.9"));
    form->addButton()->click();
    // The form goes back by itself, and only once the save has succeeded; the refused attempt
    // above left the count at 0.
    ASSERT_TRUE(testsupport::waitUntil([&] { return pops == 1; }));
    ASSERT_EQ(page->grid()->cards().size(), 1);
    DeviceItem* card = page->grid()->cards().first();
    // No name was typed, so the title is made from the id: SN4711 becomes SN4711(manual).
    EXPECT_EQ(card->titleText(), QStringLiteral("SN4711(manual)"));
    EXPECT_EQ(card->device().ipAddress, QStringLiteral("127.0.0.9"));
    EXPECT_EQ(window.findChild<KitToast*>()->text(), QStringLiteral("Successful"));
}

TEST_F(DeviceDiscoveryPageTest, theHomeRouteShowsTheDeviceList)
{
    PageRegistry& pages = PageRegistry::instance();
    registerDeviceListPages(pages, pageContext.context);
    ASSERT_TRUE(pages.has(QStringLiteral("wy_home")));
    RouteMatch match;
    match.chain = {QStringLiteral("wy_home")};
    // create() hands over a page without a parent, so the test owns it and deletes it before the
    // final event loop turn.
    std::unique_ptr<QWidget> page(pages.create(QStringLiteral("wy_home"), match));
    EXPECT_NE(qobject_cast<DeviceDiscoveryPage*>(page.get()), nullptr);
    page.reset();
    testsupport::spinEventLoop(50ms);
}

TEST_F(DeviceDiscoveryPageTest, renamingWithoutAnEntityIdFailsWithoutARoute)
{
    // Checks the exception type. The second run below checks the text, and would pass silently if
    // nothing were thrown, so both are needed.
    EXPECT_THROW(testsupport::runTask(renameThroughPlatform(std::nullopt, QStringLiteral("x"))), std::runtime_error);
    try {
        testsupport::runTask(renameThroughPlatform(std::nullopt, QStringLiteral("x")));
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("没有可用的连接方式"));
    }
}

// A cloud device renamed through the platform while the device does not answer: the
// platform's bare 504 reads in the user's language, and the dialog keeps the typed name.
TEST_F(DeviceDiscoveryPageTest, aRenameThroughThePlatformThatTheDeviceDoesNotAnswerSaysSoAndKeepsTheName)
{
    platformsim::PlatformSim sim;
    QFile fixture(QStringLiteral(WY_PLATFORM_SIM_FIXTURE));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    sim.loadFixture(parseJson(fixture.readAll()));
    ASSERT_TRUE(sim.listen());
    // Tokens are kept in memory, so the test leaves the system's secret store alone.
    auto storage
        = std::make_shared<brenmor_client::TokenStorage>(std::make_shared<brenmor_client::MemorySecretStore>());
    brenmor_client::ThingsboardClient client(
        [] {}, storage, brenmor_client::ThingsboardClientOptions {sim.baseUrl(), {}});
    const auto tokens = sim.signIn();
    testsupport::runTask(client.setUserFromJwtToken(tokens.token, tokens.refreshToken));
    // The platform link belongs to a process-wide client, so the earlier one is kept and put back
    // at the end for later tests.
    const std::shared_ptr<DevicePlatformLink> previous = WyApiClient::instance().platformLink();
    WyApiClient::instance().setPlatformLink(std::make_shared<ThingsboardPlatformLink>(client, [] { return true; }));
    const QString entity = QStringLiteral("d1000000-0000-4000-8000-000000000001"); // no forward: offline

    DiscoveredDevice north = device(QStringLiteral("WY-1"), QStringLiteral("North"));
    north.entityUuid = entity;
    services.saved = {north};
    DeviceListPageDeps deps;
    // makePage() leaves this entry as it is, so the page renames through the real platform path
    // while discovery remains the fake.
    deps.renameOnDevice = renameThroughPlatform;
    auto page = makePage(std::move(deps));
    // The edit button is hidden while signed out, so the login must come before the click that
    // opens the dialog.
    login.setAuthenticated(true, QStringLiteral("ops"));
    DeviceItem* card = page->grid()->card(QStringLiteral("WY-1"));
    ASSERT_NE(card, nullptr);
    card->editButton()->click();
    KitDialog* dialog = testsupport::waitForDialog(page.get());
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("South"));
    dialog->confirmButton()->click();
    QStringList seen;
    EXPECT_TRUE(testsupport::waitForToast(
        page.get(), QStringLiteral("Failed:The device did not answer through the platform. It may be offline."), &seen))
        << seen.join(QStringLiteral(" | ")).toStdString();
    // The rename travels as a two-way RPC to the entity, and exactly one request is expected: the
    // failure is not retried.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/rpc/twoway/") + entity).size(), 1u);
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    EXPECT_EQ(field->text(), QStringLiteral("South"));
    // The fake logs its calls as text. An entry with "name " would mean the new name was stored
    // locally although the device never took it.
    EXPECT_FALSE(services.last().calls.join(QLatin1Char(',')).contains(QStringLiteral("name "))) << "nothing stored";
    dialog->reject();
    WyApiClient::instance().setPlatformLink(previous);
}

TEST_F(DeviceDiscoveryPageTest, aDevicePageIsPushedAndTheOpeningEndsWhenItCloses)
{
    Router router(Router::Guards {[] { return false; }, {}});
    Router* previous = Router::instance();
    Router::setInstance(&router);
    RouterView view(router, [](QWidget*) -> ShellFrame* { return nullptr; });
    view.resize(800, 600);
    // The cast selects QWidget's show(), whatever RouterView itself declares under that name.
    static_cast<QWidget&>(view).show();
    DiscoveredDevice d = device(QStringLiteral("WY-OPEN"), QStringLiteral("North gate"));
    bool closed = false;
    pageContext.context->push = [&router](QWidget* page) { router.pushPage(page); };
    pageContext.context->back = [&router] { router.back(); };
    // A QCoro task starts running at once and goes on to its first suspension, so the page has
    // already been pushed when the view is asked for it below.
    QCoro::Task<> opening = openDeviceHomePage(pageContext.context, d);
    // The task and the flag are passed as parameters because those are kept in the coroutine
    // frame. Captures would live in the temporary lambda object, which is gone after this
    // statement while the coroutine is still suspended.
    QCoro::Task<> watching = [](QCoro::Task<> task, bool* flag) -> QCoro::Task<> {
        co_await std::move(task);
        *flag = true;
    }(std::move(opening), &closed);
    auto* page = qobject_cast<DeviceOverview*>(view.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->deviceId(), QStringLiteral("WY-OPEN"));
    testsupport::spinEventLoop(20ms);
    // The opening must stay suspended for as long as the page is open, even after the event loop
    // has turned.
    EXPECT_FALSE(closed);
    // The back arrow of the device app bar closes the page (clicked from an event, as a
    // user does).
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page->showsLoading(); }));
    QToolButton* back = page->appBar()->backButton();
    ASSERT_NE(back, nullptr);
    // The click runs from within the wait below. With the button as context object it is dropped
    // if the button is destroyed first.
    QTimer::singleShot(0, back, &QToolButton::click);
    EXPECT_TRUE(testsupport::waitUntil([&] { return closed; }));
    EXPECT_TRUE(view.pushedPages().isEmpty());
    // The router is a local of this test, so the global pointer has to be set back before it goes
    // out of scope.
    Router::setInstance(previous);
}
