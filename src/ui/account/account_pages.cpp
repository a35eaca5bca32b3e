#include "ui/account/account_pages.h"

#include "app/router/page_registry.h"
#include "app/router/router.h"
#include "app/settings/app_config_bloc.h"
#include "platform/tb_client_service.h"
#include "ui/account/account_management_page.h"
#include "ui/account/app_log_page.h"
#include "ui/account/document_pages.h"
#include "ui/account/login_page.h"
#include "ui/account/notification_page.h"
#include "ui/account/user_page.h"
#include "ui/account/user_preference_page.h"

using brenmor_client::TbClientService;

namespace {

// What a page does to close itself: back through the router (a pushed page goes).
void closeTop()
{
    if (Router* router = Router::instance()) {
        router->back();
    }
}

} // namespace

void registerAccountPages(PageRegistry& pages)
{
    pages.set(QStringLiteral("account"), [](const RouteMatch&) {
        TbClientService& login = TbClientService::instance();
        UserPageDeps deps;
        deps.login = &login;
        deps.bloc = AppConfigBloc::instance();
        deps.router = Router::instance();
        deps.makeLoginPage = [&login](std::function<void()> onSignedIn) {
            auto* page = new LoginPage(login, closeTop);
            QObject::connect(page, &LoginPage::signedIn, page, [onSignedIn = std::move(onSignedIn)] {
                if (onSignedIn) {
                    onSignedIn();
                }
            });
            return page;
        };
        deps.makeAccountPage
            = [&login] { return new AccountManagementPage(login, AppConfigBloc::instance(), closeTop); };
        deps.makeNotificationPage = [&login] { return new NotificationPage(login); };
        return new UserPage(std::move(deps));
    });
    pages.set(QStringLiteral("manual"), [](const RouteMatch&) { return new DocumentPage(DocumentPage::Kind::manual); });
    pages.set(QStringLiteral("term_of_service"),
        [](const RouteMatch&) { return new DocumentPage(DocumentPage::Kind::termsOfService); });
    pages.set(QStringLiteral("privacy_policy"),
        [](const RouteMatch&) { return new DocumentPage(DocumentPage::Kind::privacyPolicy); });
    pages.set(QStringLiteral("app_log"), [](const RouteMatch&) { return new AppLogPage(); });
    pages.set(QStringLiteral("notification"),
        [](const RouteMatch&) { return new NotificationPage(TbClientService::instance()); });
    pages.set(QStringLiteral("user_preference_keys"),
        [](const RouteMatch&) { return new UserPreferenceSettingPage(TbClientService::instance()); });
}
