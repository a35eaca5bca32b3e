// The device page as a widget against the simulated device: loading view, tabs, app bar,
// link banners when the device goes away and comes back, sub-pages by key.
#include "device_home_fixture.h"
#include "support/log_lines.h"
#include "support/page_registry_scope.h"

#include "app/device_page/cloud_status_refresher.h"
#include "app/device_page/device_views.h"
#include "app/device_page/home_app_bar.h"
#include "kit/kit_tabs.h"
#include "state/device_session.h"
#include "state/measurement_chart_bloc.h"
#include "state/target_bloc.h"
#include "state/web_socket_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/device_home/data_chart_view.h"
#include "ui/device_home/data_view.h"
#include "ui/device_home/device_overview.h"
#include "ui/device_home/measurement_tab.h"
#include "ui/device_home/message_banner.h"
#include "ui/device_home/target_manage.h"
#include "ui/device_home/view_image.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace std::chrono_literals;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

// Runs a real DeviceOverview on the simulated device and reads the outcome back from its widgets
// and from the state holders of its session. Each test that opens a page saves the device first,
// calls openPage and then polls with waitUntil, because the stack behind the page comes up only
// while the event loop turns. The quiet period given to openPage decides whether link banners can
// appear: one hour keeps them away, zero lets them through. Sub-pages land in the fixture's pushed
// list, where a test can inspect them and drop them.
class DeviceOverviewTest : public DeviceHomeTest {
protected:
    std::unique_ptr<DeviceOverview> openPage(std::chrono::milliseconds quiet = 0ms)
    {
        // The cast gives write access to the configuration the page is about to receive, so the
        // quiet period has to be set before the page is constructed.
        auto cfg = std::const_pointer_cast<DeviceHomeConfig>(config());
        cfg->timings.bannerQuietPeriod = quiet;
        auto page = std::make_unique<DeviceOverview>(deviceId(), cfg);
        page->resize(900, 700);
        page->show();
        return page;
    }

    // Goes through the whole widget tree, hidden widgets included, so a banner counts until it is
    // deleted and not just while it can be seen. An empty result means that no banner exists at
    // the moment of the call.
    static std::vector<ConnectionBanner::Theme> bannersOf(const QWidget& page)
    {
        std::vector<ConnectionBanner::Theme> themes;
        for (const MessageBanner* b : page.findChildren<MessageBanner*>()) {
            themes.push_back(b->theme());
        }
        return themes;
    }
};

TEST_F(DeviceOverviewTest, ShowsTheAppBarAndTabsOnceTheStackExists)
{
    saveDevice();
    auto page = openPage(1h);
    // Nothing has turned the event loop since show(), so the loading view must still be there.
    EXPECT_TRUE(page->showsLoading());
    ASSERT_TRUE(waitUntil([&] { return !page->showsLoading(); }));
    ASSERT_NE(page->tabs(), nullptr);
    EXPECT_EQ(page->tabs()->tabText(0), QStringLiteral("Overview"));
    EXPECT_EQ(page->tabs()->tabText(1), QStringLiteral("Settings"));
    HomeAppBar* bar = page->appBar();
    // The link and the measuring state arrive separately after the tabs, so each is polled for.
    // The plain checks that follow rely on the status having arrived.
    ASSERT_TRUE(waitUntil(
        [&] { return bar->connectionButton()->toolTip() == QStringLiteral("Connected to device (Local Network)"); }));
    ASSERT_TRUE(waitUntil([&] { return bar->statusChip()->text() == QStringLiteral("Measuring"); }));
    EXPECT_EQ(bar->statusChip()->toolTip(), QStringLiteral("Device Status: Measuring"));
    EXPECT_TRUE(bar->signalButton()->isVisibleTo(bar));
    EXPECT_EQ(bar->signalButton()->toolTip(), QStringLiteral("4G Signal Quality - Low"));
    // The simulated device reports its first uplink connected.
    bar->cloudRefresher()->refresh();
    // The refresh only starts a request; the button changes when the reply has been handled.
    ASSERT_TRUE(waitUntil([&] { return bar->cloudButton()->toolTip() == QStringLiteral("Cloud: Connected"); }));
    EXPECT_TRUE(bannersOf(*page).empty()) << "nothing is announced in the quiet period";

    // Attribute errors are cleared without being shown.
    WyDeviceBloc* attributes = page->session()->attributes();
    // Called directly, so no failing request is needed. The event loop does not turn before the
    // next line, which means the error must be cleared within this very call.
    attributes->errorOccurred(QStringLiteral("boom"));
    EXPECT_EQ(attributes->state().errorMessage, std::nullopt);
    // The fresh attributes are read and cached before the test ends: a load still on its
    // way would be cut off mid-write by the fixture's database close.
    ASSERT_TRUE(waitUntil([&] { return !attributes->state().isLoading; }));
}

// A sub-page's long title is cut with an ellipsis beside the indicators of a narrow bar,
// whole in its tool tip, and whole again once there is room.
TEST_F(DeviceOverviewTest, ALongTitleIsCutWhereTheBarIsNarrow)
{
    // The checks hold for both outcomes, cut or whole, since the width at which the title stops
    // fitting depends on the font of the machine running the test.
    saveDevice();
    auto page = openPage(1h);
    ASSERT_TRUE(waitUntil([&] { return !page->showsLoading(); }));
    HomeAppBar* bar = page->appBar();
    const QString title = QStringLiteral("Управление мишенями-J3");
    bar->setTitle(title);
    // The wide size comes last on purpose: a title already cut at 500 and 360 must be restored
    // from the stored full text, not from the shortened one on the label.
    for (const int width : {500, 360, 1200}) {
        page->resize(width, 600);
        // The new geometry reaches the bar through events, so the loop has to turn before anything
        // is measured.
        testsupport::spinEventLoop(50ms);
        QLabel* label = bar->titleLabel();
        EXPECT_EQ(bar->title(), title);
        // Measures the text that is really on the label; a greater advance would mean that it is
        // clipped without an ellipsis.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << width;
        // The title's right-hand neighbour is the signal button, or the status chip when that
        // button is hidden. Comparing with a hidden button would use a stale position.
        const QWidget* next = bar->signalButton()->isVisible() ? static_cast<QWidget*>(bar->signalButton())
                                                               : static_cast<QWidget*>(bar->statusChip());
        EXPECT_LE(label->geometry().right(), next->geometry().left()) << width;
        if (label->text() == title) {
            EXPECT_TRUE(label->toolTip().isEmpty());
        } else {
            EXPECT_TRUE(label->text().endsWith(QStringLiteral("…"))) << width;
            EXPECT_EQ(label->toolTip(), title);
        }
    }
    // The loop accepts either outcome at each width. This check and the one at 360 make sure that
    // both really happened, so a title that is never cut, or never restored, fails the test.
    EXPECT_EQ(bar->titleLabel()->text(), title) << "whole at 1200 wide";
    page->resize(360, 600);
    testsupport::spinEventLoop(50ms);
    EXPECT_NE(bar->titleLabel()->text(), title) << "cut at 360 wide";
}

// Follows one link through its loss and return, with a quiet period of zero so that the banners
// can be seen. The status, the banners, the app bar and the shared API address are checked on both
// sides of the outage.
TEST_F(DeviceOverviewTest, KillingTheDeviceShowsTheLinkChangeAndARestartBringsTheLocalLinkBack)
{
    saveDevice();
    auto page = openPage();
    ASSERT_TRUE(waitUntil([&] { return !page->showsLoading(); }));
    WebSocketBloc* connection = page->session()->connection();
    ASSERT_TRUE(waitUntil([&] { return connection->getStatus() == WebsocketConnectStatus::device; }));
    HomeAppBar* bar = page->appBar();

    // The UI thread keeps turning while the device is gone: a timer's longest gap.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    // Each tick records the time since the one before. With ticks at 10, 20 and 1300 ms the
    // longest gap is 1280, which would show that something held the UI thread for over a second.
    // The captured variables are declared before the timer, so they outlive it.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 t = clock.elapsed();
        longestGap = std::max(longestGap, t - last);
        last = t;
    });
    clock.start();
    ticker.start(10);

    // Read while the device still runs: the restart must listen on the same port, as the page is
    // not told of a new one.
    const quint16 port = device->port();
    device->stop();
    ASSERT_TRUE(waitUntil([&] { return connection->getStatus() != WebsocketConnectStatus::device; }));
    // The banner is polled for separately, because it may follow the status change by some turns
    // of the event loop.
    ASSERT_TRUE(waitUntil([&] { return !bannersOf(*page).empty(); }));
    const auto themes = bannersOf(*page);
    // Either a warning or an error theme is accepted here; the test only rules out that the loss
    // is announced as a success.
    EXPECT_NE(themes.back(), ConnectionBanner::Theme::success);
    EXPECT_NE(bar->connectionButton()->toolTip(), QStringLiteral("Connected to device (Local Network)"));
    spinEventLoop(1s); // heartbeat checks against the missing device
    EXPECT_EQ(api.baseUrl(), QString()) << "no local link without the device";
    EXPECT_LT(longestGap, 1000) << "a check blocked the UI thread";

    // Had another program taken the port in the meantime, the test would stop here instead of
    // waiting in vain for the link.
    ASSERT_EQ(device->start(port), port);
    ASSERT_TRUE(waitUntil([&] { return connection->getStatus() == WebsocketConnectStatus::device; }));
    EXPECT_EQ(connection->state().phase, WebSocketPhase::connected);
    EXPECT_EQ(api.baseUrl(), device->baseUrl());
    // Banners from the outage may still be in the tree, so only the last one is compared.
    ASSERT_TRUE(waitUntil([&] {
        const auto now = bannersOf(*page);
        return !now.empty() && now.back() == ConnectionBanner::Theme::success;
    }));
    ASSERT_TRUE(waitUntil(
        [&] { return bar->connectionButton()->toolTip() == QStringLiteral("Connected to device (Local Network)"); }));
    // The longest gap is never reset, so this second check covers the outage and the reconnection
    // together.
    EXPECT_LT(longestGap, 1000);
}

// Zooming with the wheel stops the chart from following new data. The test zooms first, then
// changes the query and expects the chart to follow again, with the button for returning to that
// mode hidden.
TEST_F(DeviceOverviewTest, AnotherQueryReturnsAZoomedChartToFollowingTheNewestData)
{
    saveDevice();
    // Frequent pushes give the chart a line to draw soon, which the wait for a visible line below
    // depends on.
    device->setPushInterval(100ms);
    auto page = openPage(1h);
    ASSERT_TRUE(waitUntil([&] { return !page->showsLoading() && page->overviewTab(); }));
    MeasurementChartBloc* chart = page->session()->chart();
    TargetBloc* targets = page->session()->targets();
    ASSERT_TRUE(waitUntil([&] { return !targets->state().targets.isEmpty(); }));
    ChartQueryData1 query = chart->state().chartQuery;
    // The query needs a target that exists, hence the wait for the target list before first() is
    // called; on an empty list that call would be invalid.
    query.targetId = targets->state().targets.first().targetId;
    testsupport::runTask(chart->updateChartQuery(query, deviceId()));
    DataChartView* view = page->overviewTab()->dataView()->chartView();
    ASSERT_TRUE(waitUntil([&] { return view->visibleLineCount() > 0; }, 10s));
    const auto [lo, hi] = view->timeRange();
    // Takes a point inside the plot, halfway along the time range and at the first end of the
    // value axis, so the wheel acts on the chart itself.
    const QPointF at = view->positionOf((lo + hi) / 2, view->valueAxisRange().first);
    // An angle delta of 120 is one notch of an ordinary mouse wheel. sendEvent delivers it before
    // returning, so the next line can check the result without waiting.
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
    ASSERT_FALSE(view->following());

    // Another live window.
    query = chart->state().chartQuery;
    // The query is taken afresh from the state and only its duration is changed, so the chosen
    // target stays and the difference is the time window alone.
    query.rangeDuration = std::chrono::seconds(60);
    testsupport::runTask(chart->updateChartQuery(query, deviceId()));
    // Brings the chart up to date now; the checks below run without another turn of the event
    // loop.
    page->overviewTab()->flushChart();
    EXPECT_TRUE(view->following());
    EXPECT_FALSE(view->followButton()->isVisible());
}

TEST_F(DeviceOverviewTest, SubPagesOpenByKeyAndAnUnknownKeyOpensAnEmptyPage)
{
    // The other areas' views as this test registers them: a settings tab with one entry
    // that opens the image page by its key, and the firmware and fusion pages.
    const testsupport::PageRegistryScope registry;
    PageRegistry& views = PageRegistry::instance();
    views.set(deviceviews::settingTab, [](const SettingTabArg& arg) {
        auto* tab = new QWidget();
        auto* cell = new QPushButton(tab);
        cell->setObjectName(QStringLiteral("viewImage"));
        QObject::connect(
            cell, &QPushButton::clicked, tab, [navigate = arg.navigate] { navigate(QStringLiteral("viewImage")); });
        return tab;
    });
    saveDevice();
    auto page = openPage(1h);
    // The scope handed to sub-pages carries the session's holders, so no key is opened before the
    // session is ready.
    ASSERT_TRUE(waitUntil([&] { return page->session()->isReady(); }));

    // Without a registered view a key opens nothing.
    page->toPath(QStringLiteral("otaUpdate"));
    page->toPath(QStringLiteral("fusionManage"));
    EXPECT_TRUE(pushed.empty());

    // Makes a factory for a bare widget that carries the given name, by which the pushed page is
    // recognised later. The expectation inside runs when the page is opened, not when the factory
    // is registered.
    const auto named = [](const char* name) {
        return [name](const DeviceScope& scope) -> QWidget* {
            EXPECT_TRUE(scope.targets) << "the sub-page's scope";
            auto* view = new QWidget();
            view->setObjectName(QString::fromLatin1(name));
            return view;
        };
    };
    views.set(deviceviews::otaUpdate, named("ota"));
    views.set(deviceviews::fusionManage, named("fusion"));
    // The last key, "log", has no sub-page of its own and still pushes an empty one, which makes
    // five. This differs from the two keys above, known but without a registered view, which
    // pushed nothing.
    for (const char* key : {"targetManage", "viewImage", "otaUpdate", "fusionManage", "log"}) {
        page->toPath(QString::fromLatin1(key));
    }
    ASSERT_EQ(pushed.size(), 5u);
    EXPECT_NE(qobject_cast<TargetManage*>(pushed[0].get()), nullptr);
    EXPECT_NE(qobject_cast<ViewImage*>(pushed[1].get()), nullptr);
    EXPECT_EQ(pushed[2]->objectName(), QStringLiteral("ota"));
    EXPECT_EQ(pushed[3]->objectName(), QStringLiteral("fusion"));
    // The sub-pages see the page's holders, and close nothing when they go.
    pushed.clear();
    EXPECT_FALSE(page->session()->targets()->isClosed());

    // The settings tab opens the image page by its key.
    page->tabs()->setCurrentIndex(1);
    auto* cell = page->settingsTab()->findChild<QWidget*>(QStringLiteral("viewImage"));
    ASSERT_NE(cell, nullptr);
    // Emits the button's signal by name, as the cell is known here only as a QWidget. The handler
    // runs the navigate callback the page passed to the tab, so this covers the way from a
    // settings entry to a pushed page.
    QMetaObject::invokeMethod(cell, "clicked");
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_NE(qobject_cast<ViewImage*>(pushed[0].get()), nullptr);

    // Closing the page ends the stack and stops the sync.
    pushed.clear();
    page.reset();
    // The earlier pushed.clear() calls must not have stopped the sync, or the count would be
    // higher than one.
    EXPECT_EQ(syncStops, 1);
}

// The ids are a path that climbs to the parent folder, a name with a backslash, and a name with a
// right-to-left override character, which changes how the text after it is displayed. The local
// device hides the fixture's simulated one.
TEST_F(DeviceOverviewTest, NoPageOpensForADeviceIdThatCannotNameAFolder)
{
    for (const char* id : {"../x", "a\\b", "evil\u202Etxt"}) {
        DiscoveredDevice device;
        device.id = QString::fromUtf8(id);
        testsupport::runTask(openDeviceHomePage(std::make_shared<PageContext>(), device));
        EXPECT_TRUE(testsupport::logged(LogLevel::error, QStringLiteral("Device page not opened"))) << id;
        // Without this, the message logged for one id would satisfy the check for the next.
        clearLogs();
    }
}
