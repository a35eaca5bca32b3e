// The product's routes against its pages: every route the router can show, every route
// one area opens another's page by, and every view the device page opens, has a page
// that an area registered for it, and every registered page is reachable by a declared
// route. A route without a page would open nothing for a user; a page without a route is
// never opened. Each device view is opened once, against the simulated device.
#include "ui/device_home/device_home_fixture.h"

#include "app/app_run.h"
#include "app/device_page/device_views.h"
#include "app/router/page_registry.h"
#include "app/router/page_routes.h"
#include "app/router/route_table.h"
#include "client/product_client.h"
#include "state/wy_device_bloc.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSet>

#include <string>

namespace {

// The keys, sorted and joined, as the failure message shows them.
std::string listed(const QSet<QString>& keys)
{
    // A QSet gives its keys in no fixed order, so they are sorted to make the message the same on
    // each run. An empty set gives an empty text, which is what the tests compare with.
    QStringList list(keys.begin(), keys.end());
    list.sort();
    return list.join(QStringLiteral(", ")).toStdString();
}

} // namespace

TEST(ProductRoutesTest, everyRouteHasAPageAndEveryPageARoute)
{
    // The registration the shipped client runs: the shell's pages, then every area's.
    PageRegistry pages;
    // The context is given the registry's address, so the registry is declared first and is
    // destroyed after this function's own reference to the context.
    const auto context = std::make_shared<PageContext>();
    context->pages = &pages;
    registerAppPages(pages, context);
    const AppRunOptions options = productRunOptions();
    ASSERT_TRUE(options.registerPages);
    options.registerPages(pages, context);

    // The keys stay in a list until their number is checked, because a set drops duplicates: a, b,
    // b is three keys in the list and two in the set.
    const QStringList declaredList = routeKeys(appRoutes()) + pageRouteKeys() + deviceViewRouteKeys();
    const QSet<QString> declared(declaredList.begin(), declaredList.end());
    EXPECT_EQ(declared.size(), declaredList.size())
        << "a route key is declared twice: " << declaredList.join(u' ').toStdString();
    const QStringList registeredList = pages.keys();
    const QSet<QString> registered(registeredList.begin(), registeredList.end());

    // Both differences are needed, as each sees one side only: with a and b declared and b and c
    // registered, the first names a and the second names c.
    EXPECT_EQ(listed(declared - registered), "") << "routes without a page";
    EXPECT_EQ(listed(registered - declared), "") << "pages without a route";
}

// Keeps the window and the session as members, not locals, so that TearDown releases them in its
// own order even when a failed ASSERT leaves the test body early.
class ProductDeviceViewsTest : public DeviceHomeTest {
protected:
    void TearDown() override
    {
        // The window goes before the session that its views were opened on. The session was built
        // from the fixture's config, so it goes before the base class takes its parts down; left
        // to the member destructors, it would go after.
        window.reset();
        session.reset();
        DeviceHomeTest::TearDown();
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<DeviceSession> session;
};

TEST_F(ProductDeviceViewsTest, everyDeviceViewOpensFromTheProductsRegistration)
{
    // Only the product's own registration runs here, without registerAppPages, so each device view
    // has to come from the product's areas.
    PageRegistry pages;
    const auto context = std::make_shared<PageContext>();
    context->pages = &pages;
    const AppRunOptions options = productRunOptions();
    ASSERT_TRUE(options.registerPages);
    options.registerPages(pages, context);

    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    window->show();
    const DeviceHomeConfigPtr cfg = config();
    session = std::make_unique<DeviceSession>(
        deviceId(), cfg->apiClient(), DatabaseWorker::instance(), sessionOptionsOf(cfg));
    testsupport::runTask(session->initializeDevice());
    // The finished task is not taken as proof that the attributes are there: the scope is made and
    // the views are opened only once the state holds them.
    ASSERT_TRUE(testsupport::waitUntil([&] { return session->attributes()->state().deviceAttribute.has_value(); }));
    const DeviceScope scope = DeviceScope::of(*session, cfg);
    QWidget* anchor = window.get();
    const auto noop = [] {};

    using namespace deviceviews;
    using Open = std::function<QWidget*()>;
    // Each entry pairs a route's key with a deferred call, so a view is built only in its turn in
    // the loop below. The lambdas hide the routes' different argument types behind one signature
    // and capture locals by reference, so they must not outlive this function.
    const std::vector<std::pair<QString, Open>> views {
        {startMeasure.key,
            [&] {
                return pages.open(startMeasure, DevicePopupArg {anchor, scope});
            }},
        {stopMeasuring.key,
            [&] {
                return pages.open(stopMeasuring, StopMeasuringArg {anchor, scope, true});
            }},
        {measurementSchedule.key,
            [&] {
                return pages.open(measurementSchedule, DevicePopupArg {anchor, scope});
            }},
        {measurementSync.key, [&] { return pages.open(measurementSync, scope); }},
        {measurementExport.key, [&] { return pages.open(measurementExport, scope); }},
        {settingTab.key,
            [&] {
                return pages.open(settingTab, SettingTabArg {scope, [](const QString&) {}});
            }},
        {otaUpdate.key, [&] { return pages.open(otaUpdate, scope.forSubPage()); }},
        {cloudSettings.key,
            [&] {
                return pages.open(cloudSettings, CloudSettingsArg {anchor, scope, false});
            }},
        {cameraSettings.key,
            [&] {
                return pages.open(cameraSettings, CameraSettingsArg {anchor, scope, 0, noop});
            }},
        {lightSettings.key,
            [&] {
                return pages.open(lightSettings, SettingsPanelArg {anchor, scope, noop});
            }},
        {watermarkSettings.key,
            [&] {
                return pages.open(watermarkSettings, SettingsPanelArg {anchor, scope, noop});
            }},
        {fusionManage.key, [&] { return pages.open(fusionManage, scope.forSubPage()); }},
        {targetManager.key,
            [&] {
                return pages.open(targetManager, TargetManagerArg {scope.forSubPage(), TargetManagerFamily::fixed});
            }},
        {cruisePointSelector.key,
            [&] {
                return pages.open(cruisePointSelector, CruiseSelectorArg {scope, anchor, {}});
            }},
        {targetPicker.key,
            [&] {
                return pages.open(targetPicker,
                    TargetPickerArg {
                        anchor, {{QStringLiteral("t1"), QStringLiteral("One")}}, std::nullopt, [](const QString&) {}});
            }},
    };

    QSet<QString> opened;
    for (const auto& [key, open] : views) {
        opened.insert(key);
        // If the view is deleted while the event loop runs, the QPointer turns null and the delete
        // below does nothing.
        QPointer<QWidget> view = open();
        EXPECT_FALSE(view.isNull()) << key.toStdString() << " gave no view";
        // Lets work that was queued during the opening run while the view still exists.
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
        delete view.data();
    }
    // A device view route declared without an entry in the table above is named here and fails the
    // test.
    const QStringList declared = deviceViewRouteKeys();
    EXPECT_EQ(listed(QSet<QString>(declared.begin(), declared.end()) - opened), "") << "device views not opened here";
}
