/*
 * Builds a whole application window for a test and takes it down again. Settings changes run from
 * the bloc into an in-memory store and out to the theme, the localizer and the widgets; the
 * router's guards read the login and the debug setting when a navigation runs them. Members are
 * built in the order written, and the lambdas and the page context point back into the harness, so
 * it must stay in place. It also sets the global instances, so two harnesses must not be alive at
 * once.
 */
#pragma once

#include "app/app_run.h"
#include "app/l10n/app_localizer.h"
#include "app/login/login_state.h"
#include "app/pages/app_version.h"
#include "app/router/page_registry.h"
#include "app/router/router.h"
#include "app/router/router_view.h"
#include "app/settings/app_config_bloc.h"
#include "app/settings/app_config_cao.h"
#include "app/settings/preference_store.h"
#include "app/shell/desk_navigation.h"
#include "app/theme/theme_applier.h"
#include "support/coro_test.h"
#include "support/fake_connectivity_watcher.h"
#include "support/page_registry_scope.h"

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// The application's window with its router, frame and pages, signed out, in English,
// without the start driver.
struct ShellHarness {
    // Filled by the factory below; the storage owns the store, so this pointer is good only as
    // long as the storage.
    MemoryPreferenceStore* store = nullptr;
    SpStorage storage {[this] {
        auto s = std::make_unique<MemoryPreferenceStore>();
        store = s.get();
        return s;
    }};
    ManualConnectivityWatcher connectivity;
    ManualLoginState login;
    AppConfigBloc bloc {[this](const AppConfigPo& po) { return storage.appConfigCao().write(po); }, &connectivity};
    std::unique_ptr<ThemeApplier> themes;
    Router router {
        Router::Guards {[this] { return login.authenticated(); }, [this] { return bloc.state().debugModeOn(); }}};
    std::unique_ptr<QWidget> window;
    RouterView* view = nullptr;
    std::shared_ptr<PageContext> context = std::make_shared<PageContext>();

    ShellHarness()
    {
        // Comes before the first settings change, since the bloc writes through this storage.
        storage.initSp();
        AppConfig config = AppConfig::fromPo(AppConfigPo {});
        config.language = Language::en_US;
        bloc.replaceState(config);
        themes = std::make_unique<ThemeApplier>(bloc);
        bloc.watch(
            &bloc, [](const AppConfig& c) { return c.language; },
            [](const AppConfig& c) { AppLocalizer::instance().setLanguage(c.language); });
        AppConfigBloc::setInstance(&bloc);
        LoginState::setInstance(&login);
        Router::setInstance(&router);
        context->go = [this](QString location) { router.go(location); };
        context->bloc = &bloc;
        context->loginState = &login;
        context->storage = &storage;
        context->router = &router;
        registerAppPages(PageRegistry::instance(), context);
        // The view areas' routes show empty pages here.
        testsupport::registerEmptyPages();
        window = std::make_unique<QWidget>();
        window->resize(920, 680);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new RouterView(
            router, [this](QWidget* parent) { return new AppDeskNavigation(router, login, bloc, parent); },
            window.get());
        layout->addWidget(view);
        RouterView::setInstance(view);
        window->show();
    }

    ~ShellHarness()
    {
        // The window goes first, while the router, login and bloc its frame refers to still exist;
        // the event loop then gets a turn before the global instances are cleared.
        window.reset();
        testsupport::spinEventLoop();
        RouterView::setInstance(nullptr);
        Router::setInstance(nullptr);
        LoginState::setInstance(nullptr);
        AppConfigBloc::setInstance(nullptr);
        // The localizer is shared by the whole process and outlives the harness.
        AppLocalizer::instance().setLanguage(Language::en_US);
    }

    void go(const QString& location)
    {
        router.go(location);
        testsupport::spinEventLoop();
    }

    // Null on routes outside the shell, such as /splash.
    AppDeskNavigation* frame() const { return qobject_cast<AppDeskNavigation*>(view->shellFrame()); }

    // Null when the current page is of another type.
    template <typename T> T* page() const { return qobject_cast<T*>(view->currentPage()); }
};
