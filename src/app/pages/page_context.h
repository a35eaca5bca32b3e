#pragma once

// What every page is built with: the way to other pages (push, back, a location, a typed
// route of another area), the platform and device clients, the clock, the folders and
// the system's file handling, toasts, opening a platform device's page, and what the
// shell's own pages work with. The composition root makes the product's one context
// (productPageContext()) and hands it to every area's register function; a test builds
// its own (tests/support/test_page_context.h).

#include "app/router/page_registry.h"
#include "app/router/page_routes.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class AppConfigBloc;
class FxApplication;
class LoginState;
class QWidget;
class Router;
class SpStorage;
class StartDriver;
class UpdateManager;
class WyApiClient;

namespace brenmor_client {
class TbClientService;
class ThingsboardClient;
} // namespace brenmor_client

struct PageContext {
    // A page over the current one, back from the top page, and a location of the route
    // table ("/settings").
    std::function<void(QWidget* page)> push;
    std::function<void()> back;
    std::function<void(QString location)> go;
    // The pages other areas open by typed route (nullptr: the application's registry).
    PageRegistry* pages = nullptr;

    // The platform's login service (nullptr: none), and the platform client (nullptr:
    // the login service's).
    brenmor_client::TbClientService* login = nullptr;
    brenmor_client::ThingsboardClient* client = nullptr;
    // The device API client (nullptr: the shared one).
    WyApiClient* api = nullptr;
    // The computer's clock in ms since the epoch (empty: the system clock).
    std::function<qint64()> now;

    // Exported and downloaded files: the save folder, opening a file with its default
    // application, showing it selected in its folder, and handing it on (the clipboard).
    std::function<QString()> saveDirectory;
    std::function<bool(QString path)> openFile;
    std::function<void(QString path)> revealFile;
    std::function<bool(QString path)> shareFile;

    // A short message over the page that holds `anchor`; `failure` draws it as one.
    std::function<void(QWidget* anchor, QString text, bool failure)> toast;

    // Opening a platform device's page: whether the local device table holds it; saving
    // its row (its own id, the platform id, a name; a name already stored is kept);
    // pointing the device client at the platform device; pushing the device page.
    std::function<QCoro::Task<bool>(QString deviceId)> isDeviceSaved;
    std::function<QCoro::Task<>(QString deviceId, QString entityId, QString name)> saveDevice;
    std::function<void(QString entityId)> setPlatformEntityId;
    std::function<void(QString deviceId)> openDevicePage;

    // The shell's pages: the settings, the login state, the preference store, the
    // router, the start and its driver. The driver may be null (tests, screenshots):
    // the splash then listens to nothing.
    AppConfigBloc* bloc = nullptr;
    LoginState* loginState = nullptr;
    SpStorage* storage = nullptr;
    Router* router = nullptr;
    FxApplication* fx = nullptr;
    StartDriver* driver = nullptr;

    // The platform client, none without a client or a login service; platform() when
    // there is one.
    brenmor_client::ThingsboardClient* platformClient() const;
    brenmor_client::ThingsboardClient& platform() const { return *platformClient(); }
    WyApiClient& apiClient() const;
    qint64 nowMs() const;
    PageRegistry& registry() const { return pages ? *pages : PageRegistry::instance(); }

    // The page of another area's route made for `arg` (none when no area registered
    // one), and the same pushed over the current page (false when there is none, or
    // nothing to push it with).
    template <typename Arg> QWidget* open(const PageRoute<Arg>& route, const std::type_identity_t<Arg>& arg) const
    {
        return registry().open(route, arg);
    }
    template <typename Arg> bool pushRoute(const PageRoute<Arg>& route, const std::type_identity_t<Arg>& arg) const
    {
        return push && pushRoutePage(registry(), push, route, arg);
    }
};
using PageContextPtr = std::shared_ptr<const PageContext>;

// The product's: the running router, the application's page registry, the shared login
// service and device client, the system clock, the documents folder, the desktop's file
// handling, the kit's toasts and the local device table. The device page itself comes
// from its area by the route pageroutes::devicePage.
std::shared_ptr<PageContext> productPageContext();
