// The single sign-on page against the simulated platform and its identity provider,
// with the embedded browser under a real X server.
#include "account_fixture.h"

#include "core/resident_pages.h"
#include "ui/account/login_page.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

using accounttest::AccountTest;
using platformsim::PlatformSim;
using testsupport::waitUntil;

namespace {

// The page's browser view: a web view of the browser module.
QWebEngineView* webViewOf(const LoginPage* page)
{
    return qobject_cast<QWebEngineView*>(page->webView());
}

// Each test has its own temporary home. openPage returns once the provider's form has been given
// time to load. submit only sends the form, so a test must then wait for signedIn or the page's
// errorText to change.
class LoginPageTest : public AccountTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT here also skips the test body. Without a directory path() is empty, and
        // the browser's folders would become /data and /cache at the root.
        ASSERT_TRUE(home.isValid());
        // Whatever the browser would keep on disk would land here.
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
        // Runs after the two variables are set, so that whatever the base fixture creates already
        // sees the temporary paths.
        AccountTest::SetUp();
    }

    // Pushes a sign-in page and waits for the provider's form in its browser.
    LoginPage* openPage()
    {
        auto* page = new LoginPage(*login, [this] { router->popPage(); });
        // The page is also the connection's context, so the counting ends when the page is
        // deleted.
        QObject::connect(page, &LoginPage::signedIn, page, [this] { ++signedIn; });
        router->pushPage(page);
        // The view is checked for null on each poll, because the page makes it only once it has an
        // address to open.
        const bool formShown = waitUntil(
            [page] { return webViewOf(page) && webViewOf(page)->url().path() == QLatin1String("/sso/authorize"); },
            std::chrono::seconds(30));
        // An EXPECT, since ASSERT macros return without a value and cannot be used in a function
        // that returns the page.
        EXPECT_TRUE(formShown) << "the provider's page";
        QSignalSpy loaded(webViewOf(page), &QWebEngineView::loadFinished);
        // The address can change before the form is ready. Only a page still loading is waited
        // for: a finished load sends no further signal, and the wait would last its full 30
        // seconds.
        if (webViewOf(page)->page()->isLoading()) {
            loaded.wait(30000);
        }
        return page;
    }

    // Fills in the provider's form and sends it.
    static void submit(LoginPage* page, const QString& user, const QString& password)
    {
        // The script runs asynchronously in the browser, so this returns before the form is sent.
        // Both values go unescaped into single-quoted JavaScript strings and must hold no quotes
        // or backslashes. The two-argument arg() fills both places in one pass, so a %2 inside the
        // user name stays as it is.
        webViewOf(page)->page()->runJavaScript(QStringLiteral("document.getElementById('username').value = '%1';"
                                                              "document.getElementById('password').value = '%2';"
                                                              "document.querySelector('form').submit();")
                                                   .arg(user, password));
    }

    // openPage's connection adds to this and nothing there clears it, so a test that signs in
    // repeatedly sets it back to 0 before each page.
    int signedIn = 0;
    QTemporaryDir home;
};

} // namespace

TEST_F(LoginPageTest, TheProvidersRedirectSignsInOrShowsWhatWentWrong)
{
    // The order matters: the three failing outcomes come first, because callback requests are
    // counted over the whole test and each failing case expects a total of 0.
    const struct {
        PlatformSim::SsoOutcome outcome;
        const char* error; // empty: signed in
    } cases[] = {
        {PlatformSim::SsoOutcome::error, "The user denied access"},
        {PlatformSim::SsoOutcome::wrongState, "state 校验失败"},
        {PlatformSim::SsoOutcome::noCode, "缺少授权码"},
        {PlatformSim::SsoOutcome::emptyErrorDescription, ""},
        {PlatformSim::SsoOutcome::code, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The sign-in outlives its page. The last case follows a successful one and would
        // otherwise start already signed in.
        if (login->authenticated()) {
            testsupport::runTask(login->logout());
        }
        signedIn = 0;
        sim.setSsoOutcome(c.outcome);
        // The page can be deleted while the test still waits on it; the QPointer then turns null
        // instead of dangling.
        QPointer<LoginPage> page = openPage();
        ASSERT_TRUE(page);
        const QUrl auth(*page->authUrl());
        EXPECT_EQ(QUrlQuery(auth).queryItemValue(QStringLiteral("state")), page->state());
        EXPECT_TRUE(webViewOf(page)->page()->profile()->isOffTheRecord());
        submit(page, QStringLiteral("vendor@example.com"), QStringLiteral("demo"));
        const QString error = QString::fromUtf8(c.error);
        if (error.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return signedIn == 1; }, std::chrono::seconds(30)));
            EXPECT_TRUE(login->authenticated());
            ASSERT_TRUE(login->currentUser());
            EXPECT_EQ(login->currentUser()->email, QStringLiteral("vendor@example.com"));
            // Closing takes the page off the stack, and its deletion may come later, so either
            // state counts as closed.
            EXPECT_TRUE(!page || !view->pushedPages().contains(page.data())) << "the page closes with the sign-in";
        } else {
            ASSERT_TRUE(waitUntil([&] { return page && page->errorText() == error; }, std::chrono::seconds(30)))
                << (page ? page->errorText().toStdString() : std::string("page gone"));
            EXPECT_FALSE(login->authenticated());
            EXPECT_EQ(signedIn, 0);
            // These outcomes are refused before any exchange with the platform.
            EXPECT_EQ(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/auth/sso-callback")), 0);
            router->back(); // the back arrow: no result
            EXPECT_FALSE(view->pushedPages().contains(page.data()));
        }
    }
    // One exchange each for emptyErrorDescription and code: an empty error description still signs
    // in.
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/auth/sso-callback")), 2);

    // Nothing of the browser was kept on disk.
    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    QStringList kept;
    QDirIterator it(home.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        kept << it.next();
    }
    // filter() matches any part of the full path, so files inside a folder of that name are found
    // too.
    EXPECT_TRUE(kept.filter(QStringLiteral("Cookies")).isEmpty()) << kept.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(kept.filter(QStringLiteral("Local Storage")).isEmpty()) << kept.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LoginPageTest, TheBrowserEnginesPagesAreGivenBackAndTheNextSignInReadsThemAgain)
{
    // The resident kB of the browser engine's libraries.
    const auto engineResidentKb = [] {
        qint64 kb = 0;
        for (const SmapsMapping& m : readOwnSmaps()) {
            // The prefix takes in each library of the engine, and one library has several
            // mappings, hence the sum.
            if (m.fileName().startsWith("libQt6WebEngine")) {
                kb += m.rssKb;
            }
        }
        return kb;
    };
    sim.setSsoOutcome(PlatformSim::SsoOutcome::code);
    // The second round shows that the engine still works after its pages were given back in the
    // first.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        if (login->authenticated()) {
            testsupport::runTask(login->logout());
        }
        signedIn = 0;
        QPointer<LoginPage> page = openPage();
        ASSERT_TRUE(page);
        submit(page, QStringLiteral("vendor@example.com"), QStringLiteral("demo"));
        ASSERT_TRUE(waitUntil([&] { return signedIn == 1; }, std::chrono::seconds(30)));
        EXPECT_TRUE(login->authenticated());
        // Deferred deletes are run on each poll, so the page and its view are really gone before
        // the memory is measured.
        ASSERT_TRUE(waitUntil([&] {
            flushDeletes();
            return !page;
        })) << "the page closes with the sign-in";
        testsupport::spinEventLoop(std::chrono::milliseconds(300));

#if defined(Q_OS_LINUX)
        // The engine's threads run on after the page and may read some pages in again at
        // once, so a busy machine gets a few tries to see the drop.
        qint64 before = 0;
        qint64 after = 0;
        qint64 given = 0;
        // The first attempt always runs; another follows only while the resident size has not
        // dropped, up to five. With 900 kB before and 900 after it tries again; with 900 and 300
        // it stops.
        for (int attempt = 0; attempt < 5 && (attempt == 0 || after >= before); ++attempt) {
            before = engineResidentKb();
            given = LoginPage::returnBrowserMemory();
            after = engineResidentKb();
        }
        EXPECT_GT(given, 0);
        EXPECT_LT(after, before);
#else
        // Outside Linux nothing is given back and the call reports 0.
        const qint64 given = LoginPage::returnBrowserMemory();
        EXPECT_EQ(given, 0);
#endif
    }
}

TEST_F(LoginPageTest, AFailedExchangeShowsThePlatformsTextAndNoSecret)
{
    // Set before the page opens, so the exchange that follows the form is the request that fails.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/auth/sso-callback"),
        platformsim::SimResponse::json(Json {{"message", "Invalid authorization code"}}, 400));
    QPointer<LoginPage> page = openPage();
    ASSERT_TRUE(page);
    submit(page, QStringLiteral("operator@example.com"), QStringLiteral("x"));
    ASSERT_TRUE(waitUntil([&] { return page && page->errorText() == QStringLiteral("Invalid authorization code"); },
        std::chrono::seconds(30)));
    EXPECT_FALSE(page->exchanging());
    EXPECT_FALSE(login->authenticated());
    QStringList lines;
    for (const LogMessage& m : AppLog::historyLogs()) {
        lines << m.message;
    }
    // Matches a whole log entry, while the check below searches for a fragment anywhere in the
    // joined text.
    EXPECT_TRUE(lines.contains(QStringLiteral("SSO login failed: Invalid authorization code")));
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QLatin1String("sso-"))) << "no code in the log";
}

TEST_F(LoginPageTest, AnIncompleteSignOnConfigurationShowsItsErrorWithoutABrowser)
{
    sim.store().sso()["clientId"] = "";
    // Built by hand, since openPage would wait for a browser view that never appears here.
    auto* page = new LoginPage(*login, [this] { router->popPage(); });
    router->pushPage(page);
    ASSERT_TRUE(waitUntil([&] { return !page->errorText().isEmpty(); }));
    EXPECT_EQ(page->errorText(), QStringLiteral("SSO 配置缺少 authUrl 或 clientId"));
    EXPECT_EQ(page->webView(), nullptr) << "the browser is made only for an address";
}
