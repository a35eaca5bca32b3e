// Routes, guards, the rail's tabs and the phone-style frame's tab rules.
#include "app/router/page_registry.h"
#include "app/router/router.h"
#include "app/router/router_view.h"
#include "app/shell/app_tab.h"
#include "support/page_registry_scope.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStackedWidget>

#include <memory>

namespace {

// What the guards read: both flags start false, so a plain Login is signed out with debug mode
// off.
struct Login {
    bool signedIn = false;
    bool debug = false;
};

Router makeRouter(Login& login)
{
    // The guards hold the Login by reference, so it has to outlive the router, and a flag changed
    // later counts at the next guard run. Router is a QObject and can't be moved; returning it as
    // a temporary builds it straight in the caller's variable.
    return Router(Router::Guards {[&login] { return login.signedIn; }, [&login] { return login.debug; }});
}

} // namespace

TEST(RouterTest, guardedRoutesGoToTheAccountTab)
{
    // The work order route needs a sign-in, and debug mode alone doesn't open it, while the
    // preference keys need both: with just one of the two flags set, whichever it is, they end at
    // /account. The last two rows need neither.
    const struct {
        const char* location;
        bool signedIn;
        bool debug;
        const char* shown;
    } cases[] = {
        {"/project_list", false, false, "/account"},
        {"/project_list", true, false, "/project_list"},
        {"/workorder", false, true, "/account"},
        {"/workorder", true, false, "/workorder"},
        {"/user_preference_keys", true, false, "/account"},
        {"/user_preference_keys", false, true, "/account"},
        {"/user_preference_keys", true, true, "/user_preference_keys"},
        {"/wy_home", false, false, "/wy_home"},
        {"/settings/version", false, false, "/settings/version"},
    };
    for (const auto& c : cases) {
        Login login {c.signedIn, c.debug};
        Router router = makeRouter(login);
        router.go(QString::fromLatin1(c.location));
        EXPECT_EQ(router.location(), QString::fromLatin1(c.shown)) << c.location;
    }
}

TEST(RouterTest, guardsRunOnlyAtNavigation)
{
    Login login {true, false};
    Router router = makeRouter(login);
    router.go(QStringLiteral("/project_list"));
    // Signing out by itself moves nothing. Going to the location already shown still runs the
    // guards, so the second go() ends at /account.
    login.signedIn = false;
    EXPECT_EQ(router.location(), QStringLiteral("/project_list"));
    router.go(QStringLiteral("/project_list"));
    EXPECT_EQ(router.location(), QStringLiteral("/account"));
}

TEST(RouterTest, unknownLocationsShowNotFoundWithTheLocation)
{
    Login login;
    Router router = makeRouter(login);
    QSignalSpy changed(&router, &Router::locationChanged);
    router.go(QStringLiteral("/no/such/page?x=1"));
    EXPECT_EQ(router.location(), QStringLiteral("/404"));
    // The address asked for survives, query included, as the extra of the current match, since the
    // location itself now reads /404.
    EXPECT_EQ(router.current().extra.toString(), QStringLiteral("/no/such/page?x=1"));
    EXPECT_FALSE(router.current().inShell);
    router.go(QStringLiteral("/settings/nothing"));
    EXPECT_EQ(router.location(), QStringLiteral("/404"));
    // Both navigations end at /404, yet the signal comes twice: it is sent for a navigation even
    // when the location string stays the same.
    EXPECT_EQ(changed.count(), 2);
}

TEST(RouterTest, childRoutesStackOnTheirParentAndGoBack)
{
    Login login;
    Router router = makeRouter(login);
    router.go(QStringLiteral("/about_app"));
    // The trailing slash is dropped: the chain has two keys, not an empty third, and the location
    // later reads /settings/version.
    router.go(QStringLiteral("/settings/version/"));
    EXPECT_EQ(router.current().chain, (QStringList {QStringLiteral("settings"), QStringLiteral("version")}));
    EXPECT_TRUE(router.current().inShell);
    // back() prefers the parent to the history, so it gives /settings and not /about_app, the
    // place visited before. At /settings there is no parent left, pop() refuses, and back() then
    // uses the history, which leads to /settings/version.
    EXPECT_TRUE(router.back());
    EXPECT_EQ(router.location(), QStringLiteral("/settings"));
    EXPECT_FALSE(router.pop()) << "no parent above /settings";
    EXPECT_TRUE(router.back()) << "back to the location that navigated here";
    EXPECT_EQ(router.location(), QStringLiteral("/settings/version"));
    router.go(QStringLiteral("/splash"));
    EXPECT_FALSE(router.current().inShell);
}

TEST(RouterTest, activePathIsTheFirstSegment)
{
    EXPECT_EQ(activePath(QStringLiteral("/settings/version")), QStringLiteral("/settings"));
    EXPECT_EQ(activePath(QStringLiteral("/wy_home")), QStringLiteral("/wy_home"));
    EXPECT_EQ(activePath(QStringLiteral("/404")), QStringLiteral("/404"));
    // A bare slash has no first segment, and the result is an empty optional rather than an empty
    // string.
    EXPECT_EQ(activePath(QStringLiteral("/")), std::nullopt);
}

TEST(RailTest, threeTabsSignedOutFourSignedIn)
{
    const auto tabsOf = [](const QList<RailCell>& cells) {
        QList<AppTab> out;
        for (const RailCell& c : cells) {
            out.append(c.tab);
        }
        return out;
    };
    EXPECT_EQ(tabsOf(railCells(false, QStringLiteral("/wy_home"))),
        (QList<AppTab> {AppTab::wyHome, AppTab::dataCenter, AppTab::mine}));
    EXPECT_EQ(tabsOf(railCells(true, QStringLiteral("/wy_home"))),
        (QList<AppTab> {AppTab::projectList, AppTab::wyHome, AppTab::dataCenter, AppTab::mine}));
    const QList<RailCell> home = railCells(true, QStringLiteral("/wy_home"));
    EXPECT_TRUE(home[1].active);
    EXPECT_FALSE(home[0].active);
    // The first segment here is /settings, which belongs to no tab, so no cell lights up.
    for (const RailCell& c : railCells(true, QStringLiteral("/settings/version"))) {
        EXPECT_FALSE(c.active);
    }
    // The redirect needs both conditions: signed out, and at a location that needs a sign-in.
    // /wy_home has a tab when signed out too and stays.
    EXPECT_TRUE(railRedirectsToAccount(false, QStringLiteral("/project_list")));
    EXPECT_FALSE(railRedirectsToAccount(true, QStringLiteral("/project_list")));
    EXPECT_FALSE(railRedirectsToAccount(false, QStringLiteral("/wy_home")));
}

TEST(PhoneNavModelTest, currentTabSurvivesLoginChanges)
{
    PhoneNavModel model(false);
    EXPECT_EQ(model.current(), AppTab::wyHome);
    EXPECT_EQ(model.selectedIndex(), 0);
    // Signing in while Device Home is current moves the page view to index 1.
    EXPECT_EQ(model.loginChanged(true), 1);
    EXPECT_EQ(model.current(), AppTab::wyHome);
    model.tap(0);
    EXPECT_EQ(model.current(), AppTab::projectList);
    // Signing out drops the project list: the first remaining tab becomes current.
    EXPECT_EQ(model.loginChanged(false), 0);
    EXPECT_EQ(model.current(), AppTab::wyHome);
    // An index past the last tab is ignored; the current tab stays.
    model.tap(7);
    EXPECT_EQ(model.current(), AppTab::wyHome);
}

namespace {

// The least a RouterView needs of a frame here: a page area to put pages in. The stack is a child
// of the frame and goes with it.
class TestShell : public ShellFrame {
public:
    explicit TestShell(QWidget* parent)
        : ShellFrame(parent)
        , m_pages(new QStackedWidget(this))
    {
    }
    QStackedWidget* pageArea() const override { return m_pages; }

private:
    QStackedWidget* m_pages;
};

} // namespace

TEST(RouterViewTest, keepsParentPagesAndReplacesTheRest)
{
    // Declared first and so destroyed last, after the view and the router that use the registered
    // pages.
    const testsupport::PageRegistryScope registry;
    testsupport::registerEmptyPages();
    Login login;
    Router router = makeRouter(login);
    int shells = 0;
    RouterView view(router, [&shells](QWidget* parent) {
        ++shells;
        return new TestShell(parent);
    });
    router.go(QStringLiteral("/settings"));
    // A QPointer turns null when its page is deleted, so the later comparisons fail if the page
    // was remade rather than kept.
    QPointer<QWidget> settings = view.currentPage();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->objectName(), QStringLiteral("settings"));
    router.go(QStringLiteral("/settings/version"));
    ASSERT_EQ(view.routePages().size(), 2);
    EXPECT_EQ(view.routePages().first(), settings.data()) << "the parent page stays below";
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("settings/version"));
    router.back();
    EXPECT_EQ(view.currentPage(), settings.data());

    auto* pushed = new QWidget();
    router.pushPage(pushed);
    EXPECT_EQ(view.currentPage(), pushed);
    // The navigation may delete the pushed page; the QPointer then reads null where the raw
    // pointer would dangle.
    QPointer<QWidget> watch(pushed);
    router.go(QStringLiteral("/wy_home"));
    EXPECT_FALSE(view.pushedPages().contains(watch.data())) << "a navigation removes pushed pages";
    // Settings, its child, the pushed page and Device Home all shared one frame.
    EXPECT_EQ(shells, 1);
    QPointer<ShellFrame> shell = view.shellFrame();

    // Leaving for a route outside the shell gives up the frame, so coming back makes a second one.
    router.go(QStringLiteral("/splash"));
    EXPECT_EQ(view.shellFrame(), nullptr) << "start pages fill the window";
    router.go(QStringLiteral("/wy_home"));
    EXPECT_EQ(shells, 2);
    router.go(QStringLiteral("/nowhere"));
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("404"));
}

TEST(RouterViewTest, pushedRoutesStackOverTheTabAndBackReturnsToIt)
{
    const testsupport::PageRegistryScope registry;
    testsupport::registerEmptyPages();
    Login login;
    Router router = makeRouter(login);
    RouterView view(router, [](QWidget* parent) { return new TestShell(parent); });
    router.go(QStringLiteral("/account"));
    QPointer<QWidget> tab = view.currentPage();
    ASSERT_TRUE(tab);

    router.push(QStringLiteral("/settings"));
    EXPECT_EQ(router.location(), QStringLiteral("/account")) << "a push keeps the location";
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("settings"));
    // go() doesn't navigate here: /settings is the topmost pushed route and the target is its
    // child, so it is pushed too, making two pages over an unchanged /account.
    router.go(QStringLiteral("/settings/version"));
    EXPECT_EQ(router.location(), QStringLiteral("/account")) << "a child of the pushed route stacks on it";
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("settings/version"));
    EXPECT_EQ(router.pushedCount(), 2);

    EXPECT_TRUE(router.back());
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("settings"));
    EXPECT_TRUE(router.back());
    EXPECT_EQ(view.currentPage(), tab.data()) << "back from the pushed page shows the tab again";
    EXPECT_EQ(router.pushedCount(), 0);

    // A guarded route pushed while signed out navigates to the account tab instead.
    router.push(QStringLiteral("/about_app"));
    // The refused push becomes a real navigation, which also drops the /about_app page pushed just
    // before, hence a count of 0.
    router.push(QStringLiteral("/workorder"));
    EXPECT_EQ(router.pushedCount(), 0);
    EXPECT_EQ(router.location(), QStringLiteral("/account"));
    login.signedIn = true;
    router.push(QStringLiteral("/workorder"));
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("workorder"));
    router.go(QStringLiteral("/wy_home"));
    EXPECT_EQ(router.pushedCount(), 0) << "a navigation drops the pushed pages";
    EXPECT_TRUE(view.pushedPages().isEmpty());
}

TEST(RouterViewTest, aRouteWithoutAPageOpensNone)
{
    const testsupport::PageRegistryScope registry;
    // Empties the registry, so routes still match but there is no page to make for them.
    PageRegistry::instance() = PageRegistry {};
    Login login;
    Router router = makeRouter(login);
    RouterView view(router, [](QWidget* parent) { return new TestShell(parent); });
    router.go(QStringLiteral("/settings"));
    EXPECT_EQ(view.currentPage(), nullptr);
    router.push(QStringLiteral("/settings/version"));
    EXPECT_TRUE(view.pushedPages().isEmpty());

    // Once registered, the parent's page is made on the next visit below it.
    PageRegistry::instance().set(QStringLiteral("settings"), [](const RouteMatch&) { return new QWidget(); });
    router.go(QStringLiteral("/settings/version"));
    // The list keeps a place for each route of the chain, even one without a page: two entries,
    // the first the settings page.
    ASSERT_EQ(view.routePages().size(), 2);
    ASSERT_NE(view.routePages().first(), nullptr);
    EXPECT_EQ(view.routePages().first()->objectName(), QStringLiteral("settings"));
    EXPECT_EQ(view.currentPage(), nullptr) << "the child route still has none";
}

TEST(PageRegistryTest, aTypedRouteOpensTheRegisteredPageWithItsArgumentAndNothingWithoutOne)
{
    PageRegistry pages;
    int pushed = 0;
    const auto push = [&pushed](QWidget* page) {
        ++pushed;
        delete page;
    };
    const PageRoute<ProjectPoints> route {QStringLiteral("points_under_test")};
    EXPECT_EQ(pages.open(route, ProjectPoints {}), nullptr) << "no page registered";

    pages.set(route, [](const ProjectPoints& points) {
        auto* page = new QWidget();
        // Puts the argument into the object name, so the test can read back what the factory
        // received: p1 and p2 give "p1,p2".
        page->setObjectName(points.pointIds.join(u','));
        return page;
    });
    ProjectPoints points;
    points.pointIds = {QStringLiteral("p1"), QStringLiteral("p2")};
    std::unique_ptr<QWidget> page(pages.open(route, points));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->objectName(), QStringLiteral("p1,p2"));
    EXPECT_TRUE(pages.keys().contains(route.key));

    // The application's registry: a route no area registered pushes nothing.
    EXPECT_FALSE(pushRoutePage(push, PageRoute<ProjectPoints> {QStringLiteral("unregistered")}, points));
    EXPECT_EQ(pushed, 0);
}
