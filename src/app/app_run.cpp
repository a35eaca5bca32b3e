#include "app/app_run.h"

#include "app/engine/engine_starter.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/login/platform_login_state.h"
#include "app/pages/about_pages.h"
#include "app/pages/app_version.h"
#include "app/pages/external_url.h"
#include "app/pages/settings_pages.h"
#include "app/pages/start_pages.h"
#include "app/router/page_registry.h"
#include "app/router/router.h"
#include "app/router/router_view.h"
#include "app/settings/app_config_bloc.h"
#include "app/settings/app_config_cao.h"
#include "app/settings/preference_store.h"
#include "app/shell/desk_navigation.h"
#include "app/shell/phone_navigation.h"
#include "app/shell/window_resize.h"
#include "app/startup/console.h"
#include "app/startup/fx_application.h"
#include "app/startup/start_driver.h"
#include "app/startup/start_repository.h"
#include "app/startup/startup_marks.h"
#include "app/theme/theme_applier.h"
#include "app/update/file_downloader.h"
#include "app/update/installer_launcher.h"
#include "app/update/update_manager.h"
#include "app/update/windows_update_dialog.h"
#include "core/async/detached.h"
#include "core/connectivity_watcher.h"
#include "core/folders.h"
#include "core/log.h"
#include "device/tb_platform_links.h"
#include "device/wy_api_client.h"
#include "kit/kit_modal_scrim.h"
#include "kit/kit_wheel_guard.h"
#include "platform/tb_client_service.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <sqlite3.h>

namespace {

// The SQLite library must load and work before anything opens a database.
void checkSqlite()
{
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw std::runtime_error("SQLite does not work: " + why.toStdString());
    }
    sqlite3_close(db);
}

// The main window: the application draws its own title bar, and the window resizes from
// a thin margin along its edges. Its size and place are set by setUpWindow().
class MainWindow : public QWidget {
public:
    MainWindow()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
        followProductName(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        WindowResize::install(this);
    }
};

void setUpWindow(QWidget* window)
{
    window->setWindowState(window->windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    window->setMinimumSize(640, 320);
    window->resize(920, 680);
    if (const QScreen* screen = window->screen()) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

// Runs `then` once any widget of the window has painted (or after 250 ms at the latest).
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* window, std::function<void()> then)
        : QObject(window)
        , m_window(window)
        , m_then(std::move(then))
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(250, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == m_window) {
            QTimer::singleShot(0, this, [this] { fire(); });
        }
        return false;
    }

private:
    void fire()
    {
        if (!m_then) {
            return;
        }
        QCoreApplication::instance()->removeEventFilter(this);
        auto then = std::move(m_then);
        m_then = nullptr;
        then();
        deleteLater();
    }

    QWidget* m_window;
    std::function<void()> m_then;
};

void afterFirstFrame(QWidget* window, std::function<void()> then)
{
    new FirstFrameWatch(window, std::move(then));
}

// The shared services of one run, created here in order, each before those that use it,
// and freed in reverse order when the run ends: the preference store, the platform
// login service, the device API client (over the platform's two-way RPC) and the update
// manager. Below the app they are handed to classes as collaborators; only the root
// and the views reach them through instance().
class SharedServices {
public:
    explicit SharedServices(UpdateManager::Deps updates)
    {
        SpStorage::initInstance();
        brenmor_client::TbClientService::initInstance();
        WyApiClient::initInstance();
        // Device calls go through the platform's two-way RPC while no local route is open.
        WyApiClient::instance().setPlatformLink(makeDevicePlatformLink(brenmor_client::TbClientService::instance()));
        UpdateManager::initInstance(std::move(updates));
    }

    ~SharedServices()
    {
        UpdateManager::freeInstance();
        WyApiClient::freeInstance();
        brenmor_client::TbClientService::freeInstance();
        SpStorage::freeInstance();
    }

    SharedServices(const SharedServices&) = delete;
    SharedServices& operator=(const SharedServices&) = delete;
};

UpdateManager::Deps productUpdateDeps()
{
    UpdateManager::Deps deps;
    deps.showDialog = [](QWidget* context, const VersionInfo& info) {
        // Made when first needed: reading the system's certificates costs start-up time.
        static NetworkFileDownloader downloader(UpdateSettings {}.maxInstallerBytes, UpdateSettings {}.stallTimeoutMs);
        static UnavailableSignatureVerifier verifier;
        static SystemProcessStarter starter;
        QWidget* area = RouterView::instance() ? RouterView::instance()->pageArea() : context->window();
        UpdateDialogModel::Deps dialog;
        dialog.downloader = &downloader;
        dialog.verifier = &verifier;
        dialog.starter = &starter;
        dialog.publisher = UpdateSettings {}.publisher;
        dialog.installerDir = [] { return AppFolders::appSupportDir(); };
        dialog.openUrl = openExternalUrl;
        dialog.exitProcess = [](int code) { QCoreApplication::exit(code); };
        WindowsUpdateDialog::open(area, info, dialog);
    };
    return deps;
}

} // namespace

void registerAppPages(PageRegistry& pages, const PageContextPtr& ctx)
{
    AppConfigBloc* bloc = ctx->bloc;
    LoginState* login = ctx->loginState;
    SpStorage* storage = ctx->storage;
    FxApplication* fx = ctx->fx;
    StartDriver* driver = ctx->driver;
    pages.set(QStringLiteral("splash"), [fx, driver](const RouteMatch&) {
        auto* splash = new QuenloSplash();
        if (fx && driver) {
            fx->listen(*driver, splash);
        }
        return splash;
    });
    pages.set(QStringLiteral("user_agreement"), [storage, ctx](const RouteMatch&) {
        AgreementModel::Deps deps;
        deps.store = &storage->store();
        deps.navigate = [ctx](const QString& location) { ctx->go(location); };
        deps.exitProcess = [](int code) { QCoreApplication::exit(code); };
        return new AgreementPage(deps);
    });
    const auto errorPage = [](const RouteMatch& m) { return new AppStartErrorPage(m.extra.toString()); };
    pages.set(QStringLiteral("start_error"), errorPage);
    pages.set(QStringLiteral("404"), errorPage);
    pages.set(QStringLiteral("widget"), [login](const RouteMatch&) { return new QuenloPhoneNavigation(*login); });
    pages.set(QStringLiteral("settings"), [bloc](const RouteMatch&) { return new SettingPage(*bloc); });
    pages.set(QStringLiteral("settings/dark_mode"), [bloc](const RouteMatch&) { return new ThemeModelSetting(*bloc); });
    pages.set(
        QStringLiteral("settings/theme_color"), [bloc](const RouteMatch&) { return new ThemeColorSettingPage(*bloc); });
    pages.set(
        QStringLiteral("settings/font_setting"), [bloc](const RouteMatch&) { return new FontSettingPage(*bloc); });
    pages.set(QStringLiteral("settings/version"), [](const RouteMatch&) { return new VersionInfoPage(); });
    pages.set(QStringLiteral("about_app"), [](const RouteMatch&) { return new AboutAppPage(); });
    pages.set(QStringLiteral("about_me"), [](const RouteMatch&) { return new AboutMePage(); });
}

int runClient(QApplication& app, const AppRunOptions& options)
{
    QApplication::setApplicationName(QStringLiteral("wyclient"));
    QApplication::setOrganizationName(QStringLiteral("brenmor"));
    QApplication::setApplicationVersion(buildVersionInfoName());

    checkSqlite();
    const SharedServices services(productUpdateDeps());
    AppLocalizer& localizer = AppLocalizer::instance();
    ThemeApplier::systemPrefersDark(); // read before our palette replaces the platform's
    KitWheelGuard::install(); // before any page exists, so every control is polished under it
    KitModalScrim::install(); // every modal dialog dims the window under it

    auto* window = new MainWindow();
    if (options.onWindowCreated) {
        options.onWindowCreated(window);
    }
    if (startupMarksRequested()) {
        installStartupMarks(window);
    }

    SpStorage& storage = SpStorage::instance();
    auto* bloc = new AppConfigBloc(
        [&storage](const AppConfigPo& po) { return storage.isOpen() && storage.appConfigCao().write(po); }, nullptr,
        &app);
    AppConfigBloc::setInstance(bloc);
    auto* themes = new ThemeApplier(*bloc, &app);
    bloc->watch(
        &app, [](const AppConfig& c) { return c.language; },
        [&localizer](const AppConfig& c) { localizer.setLanguage(c.language); });

    auto* login = new PlatformLoginState(brenmor_client::TbClientService::instance(), &app);
    LoginState::setInstance(login);

    auto* router = new Router(
        Router::Guards {[login] { return login->authenticated(); }, [bloc] { return bloc->state().debugModeOn(); }},
        appRoutes(), &app);
    Router::setInstance(router);

    static BridgeEngineStarter engine;
    auto* fx = new FxApplication(
        FxApplication::Deps {bloc, router, &storage, &engine, readAssetText, options.initMediaEngine}, &app);
    // The window shows at once, before the start runs (its set-up is not waited for).
    QuenloStartRepo repository(QuenloStartRepo::Deps {&storage, login, nullptr});
    auto* driver
        = new StartDriver([&repository] { return repository.initApp(); }, std::make_shared<SystemStartClock>(), &app);

    // The run's one page context, handed to the shell's pages and every area's.
    const std::shared_ptr<PageContext> pageContext = productPageContext();
    pageContext->go = [router](QString location) { router->go(location); };
    pageContext->bloc = bloc;
    pageContext->loginState = login;
    pageContext->storage = &storage;
    pageContext->router = router;
    pageContext->fx = fx;
    pageContext->driver = driver;
    registerAppPages(PageRegistry::instance(), pageContext);
    if (options.registerPages) {
        options.registerPages(PageRegistry::instance(), pageContext);
    }

    auto* view = new RouterView(
        *router,
        [router, login, bloc](QWidget* parent) { return new AppDeskNavigation(*router, *login, *bloc, parent); },
        window);
    RouterView::setInstance(view);
    window->layout()->addWidget(view);
    router->go(paths::splash);
    setUpWindow(window);

    // The start runs once the splash has painted its first frame.
    afterFirstFrame(window, [&] {
        ConnectivityWatcher* connectivity = &SystemConnectivityWatcher::instance();
        bloc->setConnectivityWatcher(connectivity);
        repository = QuenloStartRepo(QuenloStartRepo::Deps {&storage, login, connectivity});
        runDetached(driver->run(), [fx](std::exception_ptr e) { fx->onGlobalError(e); });
    });
    const int code = QApplication::exec();
    delete window;
    // What the run built over the shared services goes before them, newest first.
    delete driver;
    delete fx;
    delete router;
    delete login;
    delete themes;
    delete bloc;
    return code;
}
