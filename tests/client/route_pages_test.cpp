// The product's routes against its pages: every route the router can show, and every
// route one area opens another's page by, has a page that an area registered for it, and
// every registered page is reachable by a declared route. A route without a page would
// show the neutral placeholder to a user (or open nothing); a page without a route is
// never opened.
#include "app/app_run.h"
#include "app/router/page_registry.h"
#include "app/router/page_routes.h"
#include "app/router/route_table.h"
#include "client/product_client.h"

#include <gtest/gtest.h>

#include <QSet>

#include <string>

namespace {

// The keys, sorted and joined, as the failure message shows them.
std::string listed(const QSet<QString>& keys)
{
    QStringList list(keys.begin(), keys.end());
    list.sort();
    return list.join(QStringLiteral(", ")).toStdString();
}

} // namespace

TEST(ProductRoutesTest, everyRouteHasAPageAndEveryPageARoute)
{
    // The registration the shipped client runs: the shell's pages, then every area's.
    PageRegistry pages;
    const auto context = std::make_shared<PageContext>();
    context->pages = &pages;
    registerAppPages(pages, context);
    const AppRunOptions options = productRunOptions();
    ASSERT_TRUE(options.registerPages);
    options.registerPages(pages, context);

    const QStringList declaredList = routeKeys(appRoutes()) + pageRouteKeys();
    const QSet<QString> declared(declaredList.begin(), declaredList.end());
    EXPECT_EQ(declared.size(), declaredList.size())
        << "a route key is declared twice: " << declaredList.join(u' ').toStdString();
    const QStringList registeredList = pages.keys();
    const QSet<QString> registered(registeredList.begin(), registeredList.end());

    EXPECT_EQ(listed(declared - registered), "") << "routes without a page";
    EXPECT_EQ(listed(registered - declared), "") << "pages without a route";
}
