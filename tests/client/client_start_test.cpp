// The shipped composition, started to the device list in this process: the sign-in page's
// browser engine and the video player's media library are not loaded there, nor what only
// later pages use (the WebP decoder, the QR encoder, the D-Bus coroutines of the Wi-Fi
// scan, the chart library, the WebSocket library); opening the sign-in page loads the first,
// opening the video page the second, the first chart the chart library, the first socket
// the WebSocket library.
#include "app/app_run.h"
#include "app/router/route_table.h"
#include "app/router/router.h"
#include "app/router/router_view.h"
#include "app/settings/preference_store.h"
#include "app/startup/app_assets.h"
#include "client/product_client.h"
#include "core/client_web_socket.h"
#include "core/outside_addresses.h"
#include "core/resident_pages.h"
#include "engine/engine_bridge.h"
#include "kit/chart_canvas.h"
#include "support/free_port.h"
#include "support/temp_app_dirs.h"
#include "ui/account/login_page.h"
#include "ui/account/sso_browser_loader.h"
#include "ui/account/user_page.h"
#include "ui/device_home/media_engine.h"
#include "ui/device_home/video_player.h"
#include "ui/projects/point_chart_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace {

// Whether a library whose file name starts with `prefix` is mapped into this process.
bool mapped(QByteArrayView prefix)
{
    for (const SmapsMapping& m : readOwnSmaps()) {
        if (m.fileName().startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

struct Loaded {
    bool browser = false;
    bool player = false;
};

Loaded loadedNow()
{
    return Loaded {mapped("libQt6WebEngine"), mapped("libmpv")};
}

// Libraries the device list does not need: they load with the page that uses them.
constexpr const char* kNotAtTheDeviceList[] = {
    "libwebp", // the WebP decoder: the rail's logo is shown from its PNG form
    "libqwebp", // and its image-format plugin
    "libqrencode", // the QR encoder: the QR module, with the first code
    "libQCoro6DBus", // the Wi-Fi scan waits for D-Bus replies through their signals
    "libxlsxwriter", // the XLSX writer and its zip library: the engine's spreadsheet module,
    "libminizip", // with the first XLSX export
    "libQt6Charts", // the chart library: the chart module, with the first chart
    "libQt6OpenGL", // and the OpenGL libraries it draws long lines with (also the video's)
    "libQt6WebSockets", // the WebSocket library: the WebSocket module, with the first socket
};

QStringList mappedLaterLibraries()
{
    QStringList found;
    for (const char* prefix : kNotAtTheDeviceList) {
        if (mapped(prefix)) {
            found << QString::fromLatin1(prefix);
        }
    }
    return found;
}

// Runs `step` every few milliseconds until it answers true.
void whenReady(QObject* context, std::function<bool()> step)
{
    auto* poll = new QTimer(context);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, context, [poll, step = std::move(step)] {
        if (step()) {
            poll->deleteLater();
            poll->stop();
        }
    });
    poll->start();
}

template <typename Page> Page* shownPage()
{
    const RouterView* view = RouterView::instance();
    auto* page = view ? qobject_cast<Page*>(view->currentPage()) : nullptr;
    return page && page->isVisible() ? page : nullptr;
}

} // namespace

TEST(ClientStartTest, TheBrowserEngineAndTheMediaLibraryLoadOnlyWithTheirPages)
{
#if !defined(Q_OS_LINUX)
    GTEST_SKIP() << "reads the process's mappings from /proc";
#else
    testsupport::TempAppDirs dirs;
    // No keychain of the machine's session is read.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dirs.root() + "/no-bus").toUtf8());
    OutsideAddresses loopback;
    loopback.deviceGatewayHost = QStringLiteral("127.0.0.1");
    loopback.deviceGatewayPort = testsupport::freeLoopbackPort();
    loopback.dnsSdGroup = QStringLiteral("127.0.0.1");
    loopback.dnsSdPort = testsupport::freeLoopbackPort();
    loopback.platformBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(testsupport::freeLoopbackPort());
    loopback.updateHost = QStringLiteral("https://127.0.0.1:%1").arg(testsupport::freeLoopbackPort());
    loopback.mqttGatewayHost = QStringLiteral("127.0.0.1");
    loopback.mqttLegacyGatewayHost = QStringLiteral("127.0.0.1");
    OutsideAddresses::setCurrent(loopback);
    // The engine library and the modules lie in the build folder, not beside this program.
    EngineBridge::setLibraryPath(QStringLiteral(WY_HUB_PATH));
    setSsoBrowserModulePath(QStringLiteral(WY_BROWSER_MODULE_PATH));
    setMediaModulePath(QStringLiteral(WY_VIDEO_MODULE_PATH));
    setChartModulePath(QStringLiteral(WY_CHART_MODULE_PATH));
    setWebSocketModulePath(QStringLiteral(WY_WEB_SOCKET_MODULE_PATH));

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int argc = 1;
    char name[] = "client_start_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    {
        // The terms as accepted: the start goes to the device list.
        FilePreferenceStore store(FilePreferenceStore::defaultFilePath());
        store.setString(QStringLiteral("tos"), sha256Hex(readAssetText(QStringLiteral("tos.md"))));
        store.setString(QStringLiteral("pp"), sha256Hex(readAssetText(QStringLiteral("pp.md"))));
    }
    EXPECT_FALSE(loadedNow().browser) << "before the start";

    std::optional<Loaded> atHome;
    QStringList laterLibrariesAtHome;
    std::optional<Loaded> withSignIn;
    std::optional<Loaded> withVideo;
    bool chartsBeforeChart = true;
    bool chartsWithChart = false;
    bool socketsBeforeSocket = true;
    bool socketsWithSocket = false;
    AppRunOptions options = productRunOptions();
    options.onWindowCreated = [&](QWidget* window) {
        // A generous deadline for a busy machine.
        QTimer::singleShot(120000, window, [] { QCoreApplication::exit(1); });
        whenReady(window, [&, window] {
            const Router* router = Router::instance();
            const RouterView* view = RouterView::instance();
            if (!router || !view || router->location() != paths::wyHome || !view->currentPage()
                || !view->currentPage()->isVisible()) {
                return false;
            }
            atHome = loadedNow();
            laterLibrariesAtHome = mappedLaterLibraries();
            Router::instance()->go(QStringLiteral("/account"));
            whenReady(window, [&, window] {
                UserPage* tab = shownPage<UserPage>();
                if (!tab) {
                    return false;
                }
                tab->tapHeader(); // signed out: opens the sign-in page
                whenReady(window, [&, window] {
                    if (!shownPage<LoginPage>()) {
                        return false;
                    }
                    withSignIn = loadedNow();
                    Router::instance()->go(paths::deviceVideo, QStringLiteral("rtsp://127.0.0.1:9/stream"));
                    whenReady(window, [&] {
                        if (!shownPage<VideoPlayer>()) {
                            return false;
                        }
                        withVideo = loadedNow();
                        // A monitoring point's chart, as its data page shows it.
                        chartsBeforeChart = mapped("libQt6Charts");
                        auto* chart = new PointChartView(shownPage<VideoPlayer>());
                        chart->show();
                        chartsWithChart = mapped("libQt6Charts") && chart->unavailableText().isEmpty();
                        // The first socket, as the device page's push channel makes it.
                        socketsBeforeSocket = mapped("libQt6WebSockets");
                        ClientWebSocket first;
                        socketsWithSocket = mapped("libwy_websocket") && mapped("libQt6WebSockets");
                        QCoreApplication::exit(0);
                        return true;
                    });
                    return true;
                });
                return true;
            });
            return true;
        });
    };
    EXPECT_EQ(runClient(app, options), 0) << "the deadline passed";

    ASSERT_TRUE(atHome);
    EXPECT_FALSE(atHome->browser) << "the browser engine at the device list";
    EXPECT_FALSE(atHome->player) << "the media library at the device list";
    EXPECT_EQ(laterLibrariesAtHome, QStringList()) << "libraries of later pages at the device list";
    ASSERT_TRUE(withSignIn);
    EXPECT_TRUE(withSignIn->browser);
    EXPECT_FALSE(withSignIn->player);
    ASSERT_TRUE(withVideo);
    EXPECT_TRUE(withVideo->player);
    EXPECT_FALSE(chartsBeforeChart) << "the chart library before the first chart";
    EXPECT_TRUE(chartsWithChart) << "the first chart loads the chart library";
    EXPECT_FALSE(socketsBeforeSocket) << "the WebSocket library before the first socket";
    EXPECT_TRUE(socketsWithSocket) << "the first socket loads the WebSocket library";
#endif
}
