/*
 * Gives the page registry one factory for each account route; a page is built when its factory is
 * called, not here at registration. The factories that need the login service keep a copy of the
 * context pointer and read it when they run, so its fields may be filled in after registration.
 * The account route alone nests further factories, which let the user page build the login,
 * account and notification pages itself.
 */
#include "ui/account/account_pages.h"

#include "app/router/page_registry.h"
#include "platform/tb_client_service.h"
#include "ui/account/account_management_page.h"
#include "ui/account/app_log_page.h"
#include "ui/account/document_pages.h"
#include "ui/account/login_page.h"
#include "ui/account/notification_page.h"
#include "ui/account/user_page.h"
#include "ui/account/user_preference_page.h"

using brenmor_client::TbClientService;

void registerAccountPages(PageRegistry& pages, const PageContextPtr& context)
{
    // What a page does to close itself: back (a pushed page goes).
    const std::function<void()> closeTop = [context] {
        // `back` is tested on each call, so closing does nothing while it is empty.
        if (context->back) {
            context->back();
        }
    };
    pages.set(QStringLiteral("account"), [context, closeTop](const RouteMatch&) {
        TbClientService& login = *context->login;
        UserPageDeps deps;
        deps.context = context;
        // Capturing `login` by reference binds to the service, not to the local name, so this
        // factory still works after the outer lambda returns. The service must outlive the page.
        deps.makeLoginPage = [&login, closeTop](std::function<void()> onSignedIn) {
            auto* page = new LoginPage(login, closeTop);
            QObject::connect(page, &LoginPage::signedIn, page, [onSignedIn = std::move(onSignedIn)] {
                if (onSignedIn) {
                    onSignedIn();
                }
            });
            return page;
        };
        deps.makeAccountPage
            = [&login, context, closeTop] { return new AccountManagementPage(login, context->bloc, closeTop); };
        deps.makeNotificationPage = [&login] { return new NotificationPage(login); };
        return new UserPage(std::move(deps));
    });
    pages.set(QStringLiteral("manual"), [](const RouteMatch&) { return new DocumentPage(DocumentPage::Kind::manual); });
    pages.set(QStringLiteral("term_of_service"),
        [](const RouteMatch&) { return new DocumentPage(DocumentPage::Kind::termsOfService); });
    pages.set(QStringLiteral("privacy_policy"),
        [](const RouteMatch&) { return new DocumentPage(DocumentPage::Kind::privacyPolicy); });
    pages.set(QStringLiteral("app_log"), [](const RouteMatch&) { return new AppLogPage(); });
    pages.set(
        QStringLiteral("notification"), [context](const RouteMatch&) { return new NotificationPage(*context->login); });
    pages.set(QStringLiteral("user_preference_keys"),
        [context](const RouteMatch&) { return new UserPreferenceSettingPage(*context->login); });
}
