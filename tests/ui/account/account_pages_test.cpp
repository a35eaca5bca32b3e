// The account pages against the simulated platform on loopback (offscreen): the "Other"
// tab, the account page, the message center, the preference keys, the log viewer and
// the document pages.
#include "account_fixture.h"
#include "support/log_lines.h"
#include "support/page_close.h"
#include "support/test_page_context.h"

#include "kit/kit_resources.h"
#include "kit/kit_switch.h"
#include "kit/kit_tag.h"
#include "platform/ums_message_service.h"
#include "ui/account/account_management_page.h"
#include "ui/account/account_widgets.h"
#include "ui/account/app_log_page.h"
#include "ui/account/document_pages.h"
#include "ui/account/login_page.h"
#include "ui/account/notification_page.h"
#include "ui/account/sso_browser_loader.h"
#include "ui/account/user_page.h"
#include "ui/account/user_preference_page.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using accounttest::AccountTest;
using platformsim::PlatformSim;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

const QString kInboxCall = QStringLiteral("/r/QorUmsInbox__getMyInbox");
const QString kUnreadCall = QStringLiteral("/r/QorUmsInbox__getInboxConnectInfo");

// Opens the tab with page factories that count their calls, so a test can tell which page the
// header opened without building the real ones.
class UserPageTest : public AccountTest {
protected:
    // Shows the tab; the sign-in page is a stand-in that signs in as `signInAs` when
    // asked to (the real page runs a browser: see login_page_test.cpp).
    UserPage* openTab()
    {
        // The router goes to the account route first, so the tab is pushed over a known page.
        router->go(QStringLiteral("/account"));
        pageContext.context->login = login.get();
        pageContext.context->bloc = bloc.get();
        pageContext.context->router = router.get();
        UserPageDeps deps;
        deps.context = pageContext.context;
        deps.makeLoginPage = [this](std::function<void()> onSignedIn) {
            ++loginPagesOpened;
            // The callback is kept, not called, so that the test decides when the sign-in ends. It
            // must be set by a tap on the header before completeSignIn() runs, since calling an
            // empty std::function throws.
            finishSignIn = std::move(onSignedIn);
            return new QWidget();
        };
        deps.makeAccountPage = [this] {
            ++accountPagesOpened;
            return new QWidget();
        };
        deps.makeNotificationPage = [] { return new QWidget(); };
        auto* page = new UserPage(std::move(deps));
        router->pushPage(page);
        return page;
    }

    // What the sign-in page does on success: the tokens, then its result.
    void completeSignIn(const QString& user)
    {
        signInAs(user);
        router->popPage();
        finishSignIn();
    }

    testsupport::TestPageContext pageContext;
    int loginPagesOpened = 0;
    int accountPagesOpened = 0;
    std::function<void()> finishSignIn;
};

} // namespace

TEST_F(UserPageTest, SignedOutShowsTheHintAndTheHeaderOpensTheSignIn)
{
    UserPage* page = openTab();
    EXPECT_EQ(page->shownName(), QStringLiteral("Not Logged In"));
    EXPECT_FALSE(page->unreadShown());
    EXPECT_FALSE(page->menuEntries().contains(MeMenuEntry::workOrders));
    EXPECT_FALSE(page->menuEntries().contains(MeMenuEntry::viewLogs));
    page->tapHeader();
    EXPECT_EQ(loginPagesOpened, 1);
    EXPECT_EQ(accountPagesOpened, 0);

    // A platform administrator's first sign-in turns advanced mode on and stores it.
    completeSignIn(QStringLiteral("operator@example.com"));
    // The setting is optional: unset counts as off here, so the check passes on an explicit true.
    EXPECT_TRUE(bloc->state().advancedMode.value_or(false));
    EXPECT_GE(settingsWrites, 1);
    EXPECT_TRUE(testsupport::logged(LogLevel::debug, QStringLiteral("login success")));
    EXPECT_EQ(page->shownName(), QStringLiteral("Olga Operator"));
    EXPECT_TRUE(page->unreadShown());
    // The badge is there as soon as the user is signed in, but its number comes with the
    // platform's answer, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return page->unreadText() == QStringLiteral("2"); })) << "two unread in the fixture";
    EXPECT_TRUE(page->menuEntries().contains(MeMenuEntry::workOrders));
    page->tapHeader();
    EXPECT_EQ(accountPagesOpened, 1) << "signed in, the header opens the account page";

    // Signing out elsewhere turns the tab back.
    runTask(login->logout());
    // No wait here: the tab must have changed by the time the logout task is done.
    EXPECT_EQ(page->shownName(), QStringLiteral("Not Logged In"));
    EXPECT_FALSE(page->unreadShown());
}

TEST_F(UserPageTest, AdvancedModeIsSwitchedOnlyWhenNeverSetAndOnlyForPlatformAdministrators)
{
    // An unset mode is turned on for the administrator, an explicit false is a choice and stays,
    // and the vendor's unset mode stays unset. Comparing the optionals themselves tells unset from
    // false, which a plain bool would not.
    const struct {
        const char* user;
        std::optional<bool> before;
        std::optional<bool> after;
    } cases[] = {
        {"admin@example.com", std::nullopt, true}, {"admin@example.com", false, false},
        {"vendor@example.com", std::nullopt, std::nullopt}, // a maintainer, not a platform administrator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        if (c.before) {
            bloc->switchAdvancedMode(*c.before);
        } else {
            // A fresh config brings the mode back to unset; switching it could set it to true or
            // false but not clear it.
            bloc->replaceState(AppConfig {});
        }
        openTab()->tapHeader();
        completeSignIn(QString::fromLatin1(c.user));
        EXPECT_EQ(bloc->state().advancedMode, c.after);
        // The next round needs a signed-out tab, or its header would open the account page and not
        // the sign-in.
        runTask(login->logout());
    }
}

// A long Russian name stays on one line where the row has room for it.
TEST_F(UserPageTest, ALongNameTakesOneLineInAWideWindow)
{
    const QString viewer = QStringLiteral("6a000000-0000-4000-8000-000000000002");
    // A merge patch replaces the display name and leaves the user's other fields. It is done
    // before signing in, so the first read of the user already has the long name.
    sim.store().findUser(viewer)->merge_patch(Json {{"displayName", "Валентина Константинопольская"}});
    signInAs(viewer);
    AppLocalizer::instance().setLanguage(Language::ru_RU);
    window->resize(1600, 1000);
    UserPage* page = openTab();
    auto* name = page->findChild<QLabel*>(QStringLiteral("accountName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Валентина Константинопольская"));
    // A height of zero means the label is not laid out yet. Two font heights or more mean that it
    // wrapped: with a font 20 pixels high, 20 to 39 passes and 40 does not.
    EXPECT_TRUE(waitUntil([name] { return name->height() > 0 && name->height() < 2 * name->fontMetrics().height(); }))
        << name->height();
    // The height alone would also pass for a name cut off on one line, so the label must be at
    // least as wide as its whole text.
    EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance(name->text()));
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// The header's picture: the night one in the dark theme, the day one otherwise, both
// shipped and drawn.
TEST_F(UserPageTest, TheHeaderPictureFollowsTheTheme)
{
    UserPage* page = openTab();
    page->resize(800, 600);
    page->show();
    auto* banner = page->findChild<QWidget*>(QStringLiteral("headerBanner"));
    ASSERT_NE(banner, nullptr);
    // Takes one pixel near the top edge, halfway across, where the sky is. The banner is drawn
    // anew at each call, so the result follows the style set at that moment.
    const auto skyLightness = [banner] {
        const QImage drawn = banner->grab().toImage();
        return drawn.pixelColor(drawn.width() / 2, 12).lightness();
    };
    EXPECT_EQ(banner->property("picture").toString(), QStringLiteral(":/assets/images/base_draw.webp"));
    // The day value is taken before the style changes; a later call would measure the night
    // picture.
    const int day = skyLightness();
    KitStyle dark;
    dark.dark = true;
    KitResources::instance().setStyle(dark);
    EXPECT_EQ(banner->property("picture").toString(), QStringLiteral(":/assets/images/anim_draw.webp"));
    const int night = skyLightness();
    // The style belongs to a shared instance, so it is put back, which also shows that the picture
    // returns to the day one.
    KitResources::instance().setStyle(KitStyle {});
    EXPECT_EQ(banner->property("picture").toString(), QStringLiteral(":/assets/images/base_draw.webp"));
    // The two limits leave a gap from 45 to 70 on a scale of 0 to 255, so one and the same picture
    // cannot pass both checks.
    EXPECT_GT(day, 70);
    EXPECT_LT(night, 45) << "the night sky is drawn, not the surface colour";
}

TEST_F(UserPageTest, NamesFollowTheLocaleAndAnEmptyNameStaysEmpty)
{
    signInAs(QStringLiteral("viewer@example.com")); // first and last name only
    UserPage* page = openTab();
    EXPECT_EQ(page->shownName(), QStringLiteral("Victor Viewer"));
    AppLocalizer::instance().setLanguage(Language::zh_CN);
    // Chinese puts the last name first. The shown name is worked out again on a language change,
    // without a new sign-in.
    EXPECT_EQ(page->shownName(), QStringLiteral("Viewer Victor"));
    AppLocalizer::instance().setLanguage(Language::en_US);

    // Signing out first makes the next sign-in read the user again, with the changed names.
    runTask(login->logout());
    const QString viewerId = QStringLiteral("6a000000-0000-4000-8000-000000000002");
    // The display name is two spaces, which must count as no name, and the email is emptied too so
    // that it cannot stand in for one.
    sim.store().findUser(viewerId)->merge_patch(
        Json {{"displayName", "  "}, {"firstName", ""}, {"lastName", ""}, {"email", ""}});
    // The user is named by id here, because the email has just been emptied.
    signInAs(viewerId);
    EXPECT_EQ(page->shownName(), QString()) << "signed in without any name: empty, not \"Not Logged In\"";
}

TEST_F(UserPageTest, MenuEntriesPushOverTheTabAndTheCountIsAskedAgainAfterTheMessages)
{
    signInAs();
    UserPage* page = openTab();
    // Opening the tab asks for the count once. Waiting for that request gives the later totals of
    // 2 and 3 a fixed start.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("POST"), kUnreadCall) == 1; }));
    bloc->switchDebugMode(true);
    EXPECT_TRUE(page->menuEntries().contains(MeMenuEntry::viewLogs));

    // The tab is a pushed page itself, so the test compares with the count before and not with a
    // fixed number.
    const int pushedBefore = router->pushedCount();
    page->openEntry(MeMenuEntry::settings);
    EXPECT_EQ(router->pushedCount(), pushedBefore + 1);
    EXPECT_EQ(top()->objectName(), QStringLiteral("settings"));
    router->back();
    EXPECT_EQ(top(), page) << "back shows the tab again";

    page->openMessages();
    EXPECT_NE(top(), page);
    router->back();
    // A popped page is deleted later by the event loop; delivering the deletion now lets the tab
    // learn that the message center has closed.
    flushDeletes();
    EXPECT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("POST"), kUnreadCall) == 2; }))
        << "the count is asked again when the message center closes";

    // The failure is set up before the message center closes, so it meets the third count request.
    sim.failNext(QStringLiteral("POST"), kUnreadCall, PlatformSim::nopError(500, QStringLiteral("x"), {}));
    bloc->switchDebugMode(false);
    page->openMessages();
    router->back();
    flushDeletes();
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("POST"), kUnreadCall) == 3; }));
    // The wait above ends when the platform has the request, which is before the page has its
    // answer. The short spin lets the answer arrive and the badge change.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(page->unreadText(), QStringLiteral("0")) << "a failed count shows 0";
    EXPECT_FALSE(page->menuEntries().contains(MeMenuEntry::viewLogs));
}

namespace {

// The sign-in page's browser lives in a module beside the executable; without it the page
// says so and asks the platform nothing.
TEST_F(AccountTest, ASignInPageWithoutItsBrowserModuleShowsItsErrorAndAsksNothing)
{
    // The module path is shared by the whole process, so the original is kept here and put back at
    // the end of the test.
    const QString shipped = ssoBrowserModulePath();
    QTemporaryDir dir;
    const QString missing = dir.path() + QStringLiteral("/no-such-folder/") + QFileInfo(shipped).fileName();
    // Two ways to have no module: an absolute path into a folder that does not exist, and a
    // relative path. Both must give the same error text and no web view.
    for (const QString& path : {missing, QStringLiteral("relative/libwy_browser.so")}) {
        SCOPED_TRACE(path.toStdString());
        setSsoBrowserModulePath(path);
        auto* page = new LoginPage(*login, [this] { router->popPage(); });
        router->pushPage(page);
        EXPECT_EQ(page->errorText(), QStringLiteral("The sign-in page cannot be opened: its browser is not available"));
        EXPECT_EQ(page->webView(), nullptr);
        // A request would go out from the event loop, so the loop runs for a while before the
        // count of zero is taken.
        testsupport::spinEventLoop(std::chrono::milliseconds(100));
        EXPECT_EQ(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/auth/sso-config")), 0);
        router->back();
    }
    EXPECT_TRUE(
        testsupport::logged(LogLevel::debug, QStringLiteral("SSO browser unavailable: the module is missing: ")));
    setSsoBrowserModulePath(shipped);
}

class AccountPageTest : public AccountTest {
protected:
    // Returns the page once its user has loaded or failed to load. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value, so the page comes back even if the
    // wait runs out.
    AccountManagementPage* open()
    {
        auto* page = new AccountManagementPage(*login, bloc.get(), [this] { router->popPage(); });
        router->pushPage(page);
        EXPECT_TRUE(waitUntil([page] { return !page->loading(); }));
        return page;
    }

    // Fills the three fields without submitting; the caller starts the change with
    // changePassword().
    static void type(AccountManagementPage* page, const char* current, const char* next, const char* confirm)
    {
        page->currentField()->setText(QString::fromUtf8(current));
        page->newField()->setText(QString::fromUtf8(next));
        page->confirmField()->setText(QString::fromUtf8(confirm));
    }
};

} // namespace

TEST_F(AccountPageTest, AVendorSwitchesAdvancedAndDebugMode)
{
    signInAs(QStringLiteral("vendor@example.com"));
    AccountManagementPage* page = open();
    EXPECT_EQ(page->shownName(), QStringLiteral("Vera Vendor"));
    EXPECT_EQ(page->shownUsername(), QStringLiteral("vendor"));
    // isHidden() looks at the card's own flag and does not depend on whether its parents are on
    // screen, as isVisible() would.
    EXPECT_FALSE(page->otherSettingsCard()->isHidden());
    EXPECT_FALSE(page->debugSwitch()->isChecked());
    page->debugSwitch()->click();
    page->advancedSwitch()->click();
    EXPECT_TRUE(bloc->state().debugModeOn());
    EXPECT_TRUE(bloc->state().advancedModeOn());
    // This change comes from the settings and not from a click, so it tests the other direction:
    // from the stored state to the switch.
    bloc->switchDebugMode(false);
    EXPECT_FALSE(page->debugSwitch()->isChecked()) << "the switch follows the setting";
}

TEST_F(AccountPageTest, OthersSeeNoSwitchesAndAFailedLoadFallsBackToTheToken)
{
    signInAs(QStringLiteral("operator@example.com"));
    EXPECT_TRUE(open()->otherSettingsCard()->isHidden());

    // Two answers are queued for the same call, a 401 and then a 404, so that a second read after
    // the refusal finds no user either.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/auth/user"),
        PlatformSim::unauthorized(10)); // the load fails
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/auth/user"), PlatformSim::notFound());
    AccountManagementPage* page = open();
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to load user info")));
    // Without a loaded user the name has a fixed text, while the username can still be taken from
    // the token.
    EXPECT_EQ(page->shownName(), QStringLiteral("Name not set"));
    EXPECT_EQ(page->shownUsername(), QStringLiteral("operator@example.com")) << "the token's subject";
    EXPECT_TRUE(page->otherSettingsCard()->isHidden());
}

// Roles show by their labels in the chosen language; a code without one as it comes.
TEST_F(AccountPageTest, RolesShowTheirLabels)
{
    const QString viewer = QStringLiteral("6a000000-0000-4000-8000-000000000002");
    // The first code has spaces around it and mixed case and must still find its label. The second
    // has no label and shows as it is.
    sim.store().findUser(viewer)->merge_patch(Json {{"roles", Json::array({" QOR-Platform-Admin ", "viewer"})}});
    signInAs(viewer);
    AccountManagementPage* page = open();
    // findChildren() returns hidden tags as well, so these are left out and the list holds what
    // the user sees, in order.
    const auto roles = [page] {
        QStringList texts;
        for (KitTag* tag : page->findChildren<KitTag*>()) {
            if (!tag->isHidden()) {
                texts << tag->text();
            }
        }
        return texts;
    };
    const struct {
        Language language;
        const char* role;
    } cases[] = {{Language::en_US, "Platform administrator"}, {Language::ru_RU, "Администратор платформы"},
        {Language::zh_HK, "平台管理員"}, {Language::zh_CN, "平台管理员"}};
    for (const auto& c : cases) {
        AppLocalizer::instance().setLanguage(c.language);
        const QStringList expected {QString::fromUtf8(c.role), QStringLiteral("viewer")};
        // The tags change after the language does, so the comparison is repeated until both texts
        // and their order match.
        EXPECT_TRUE(waitUntil([&] { return roles() == expected; })) << roles().join(u',').toStdString();
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
}

TEST_F(AccountPageTest, PasswordChangeChecksFirstThenAsksThePlatformOnce)
{
    signInAs(QStringLiteral("vendor@example.com"));
    AccountManagementPage* page = open();
    const QString call = QStringLiteral("/r/NopAuthUser__qor_changeMyPassword");
    // Each row passes the checks before it and fails one: an empty field, a confirmation that
    // differs in the case of its last letter, and a new password equal to the current one.
    const struct {
        const char* current;
        const char* next;
        const char* confirm;
        const char* toast;
    } refused[] = {
        {"", "new-pass", "new-pass", "Please fill in all password fields"},
        {"demo", "new-pass", "new-pasS", "The new passwords do not match"},
        {"demo", "demo", "demo", "The new password cannot be the same as the old password"},
    };
    for (const auto& r : refused) {
        type(page, r.current, r.next, r.confirm);
        page->changePassword();
        EXPECT_TRUE(waitForToast(QString::fromUtf8(r.toast))) << r.toast;
    }
    // The three refusals above were decided in the page; none of them reached the platform.
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), call), 0);

    // This input passes the page's own checks, so it is the first request sent, and the platform
    // refuses it.
    type(page, "not-mine", "new-pass", "new-pass");
    page->changePassword();
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to change password: Old password is wrong")));
    EXPECT_EQ(page->currentField()->text(), QStringLiteral("not-mine")) << "the fields keep their texts";
    EXPECT_TRUE(testsupport::logged(LogLevel::debug, QStringLiteral("修改密码失败: ")));

    // The delay of 300 ms keeps the call running long enough to see the busy state and to try a
    // second tap.
    sim.delayNext(QStringLiteral("POST"), call, 300);
    type(page, "demo", "new-pass", "new-pass");
    page->changePassword();
    EXPECT_TRUE(page->submitting());
    EXPECT_FALSE(page->changeButton()->isEnabled());
    page->changePassword(); // a second tap while it runs
    EXPECT_TRUE(waitForToast(QStringLiteral("Password changed successfully")));
    // One request for the wrong old password and one for the right one; the tap during the running
    // call added none.
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), call), 2);
    // Success empties the fields, whereas the refusal above left them for the user to correct.
    EXPECT_TRUE(page->currentField()->text().isEmpty());
    EXPECT_TRUE(page->changeButton()->isEnabled());
    // The lines are joined so that one search covers the whole history, with both the refused and
    // the accepted attempt.
    const QStringList history = testsupport::logLines(LogLevel::debug);
    EXPECT_FALSE(history.join(QLatin1Char('\n')).contains(QLatin1String("new-pass"))) << "no password in the log";
}

TEST_F(AccountPageTest, ARefusalQuotingATypedPasswordShowsItMasked)
{
    signInAs(QStringLiteral("vendor@example.com"));
    AccountManagementPage* page = open();
    // The platform's own message repeats what was typed, so the text cannot be shown or logged as
    // it comes.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/r/NopAuthUser__qor_changeMyPassword"),
        PlatformSim::nopError(400, QStringLiteral("bad"), QStringLiteral("demo-9x is not your password")));
    type(page, "demo-9x", "new-pass", "new-pass");
    page->changePassword();
    // The typed password is replaced by three asterisks and the rest of the message is kept, so
    // the reason stays readable.
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to change password: *** is not your password")));
    const QStringList history = testsupport::logLines(LogLevel::debug);
    EXPECT_FALSE(history.join(QLatin1Char('\n')).contains(QLatin1String("demo-9x")));
}

TEST_F(AccountPageTest, LogOutAsksFirstAndClosesThePage)
{
    signInAs();
    // The page is deleted once it closes; the QPointer then turns null, where a plain pointer
    // would dangle in the checks below.
    QPointer<AccountManagementPage> page = open();
    page->logOut();
    // Cancelling must leave both the session and the page as they were.
    ASSERT_TRUE(answer(false));
    EXPECT_TRUE(login->authenticated());
    EXPECT_TRUE(view->pushedPages().contains(page.data()));
    page->logOut();
    ASSERT_TRUE(answer(true));
    // If the page has been deleted by now, data() is null, which is not among the pushed pages, so
    // the wait ends as well.
    EXPECT_TRUE(waitUntil([&] { return !view->pushedPages().contains(page.data()); }, std::chrono::seconds(5)));
    EXPECT_FALSE(login->authenticated());
    // One request in all, so the cancelled attempt sent nothing.
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/auth/logout")), 1);
}

namespace {

class NotificationPageTest : public AccountTest {
protected:
    // `count` unread messages u1..uN, newest first.
    void seedUnread(int count)
    {
        // Replaces the simulated inbox as a whole, so it has to run before the page loads its
        // first messages.
        Json inbox = Json::array();
        for (int i = 1; i <= count; ++i) {
            inbox.push_back({{"inboxId", QStringLiteral("u%1").arg(i).toStdString()},
                {"title", QStringLiteral("Message %1").arg(i).toStdString()}, {"content", "body"}, {"level", "p1"},
                {"createdAt", 1735689600000 - i}, {"readFlag", false}});
        }
        sim.store().nop()["inbox"] = inbox;
    }

    NotificationPage* open()
    {
        auto* page = new NotificationPage(*login);
        router->pushPage(page);
        return page;
    }

    // True when no load is running, which also holds before the first one starts. The tests
    // therefore pair it with a check on the messages shown.
    static bool settled(NotificationPage* page) { return !page->list().loading(); }

    // The body of the latest inbox request, or a null value if there was none; a comparison with a
    // field then fails as a normal check.
    Json lastInboxParams() const
    {
        const auto calls = sim.requestsTo(QStringLiteral("POST"), kInboxCall);
        return calls.empty() ? Json() : calls.back().json();
    }
};

} // namespace

TEST_F(NotificationPageTest, AcknowledgingAWholePageOnUnreadSkipsNoMessage)
{
    seedUnread(25);
    signInAs();
    NotificationPage* page = open();
    // The first page holds 10 of the 25 messages.
    ASSERT_TRUE(waitUntil([&] { return page->shownIds().size() == 10; }));
    // Each acknowledged message leaves the server's unread list, so later ones move up. After u1
    // to u10 are read, 15 remain, and a next page asked for at offset 10 would start with u21 and
    // miss u11 to u20.
    for (int i = 1; i <= 10; ++i) {
        page->markRead(QStringLiteral("u%1").arg(i));
        ASSERT_TRUE(waitUntil([&] { return !page->shownIds().contains(QStringLiteral("u%1").arg(i)); }));
    }
    // Whether the list loaded more while it shrank or started again from the first page
    // once it was empty, it goes on with u11: none of the messages the server's unread
    // list moved up is skipped.
    ASSERT_TRUE(waitUntil([&] { return page->shownIds().size() >= 10 && settled(page); }));
    // A copy, so that the loop compares one state of the list: positions 0 to 9 must hold u11 to
    // u20.
    const QStringList shown = page->shownIds();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(shown.at(i), QStringLiteral("u%1").arg(11 + i));
    }
}

TEST_F(NotificationPageTest, TabsClearUnreadAndFailures)
{
    sim.seedInbox(24, 1735689600000);
    signInAs();
    NotificationPage* page = open();
    ASSERT_TRUE(waitUntil([&] { return settled(page) && !page->shownIds().isEmpty(); }));
    // The page opens on the unread tab, so its first request asks for unread messages only.
    EXPECT_EQ(lastInboxParams()["unreadOnly"], true);

    page->selectTab(NotificationTab::all);
    ASSERT_TRUE(waitUntil([&] { return settled(page) && page->shownIds().size() >= 10; }));
    EXPECT_EQ(lastInboxParams()["unreadOnly"], false);
    const QString first = page->shownIds().first();
    page->markRead(first);
    // The mark goes to the platform, and the message counts as running until the answer is there.
    ASSERT_TRUE(waitUntil([&] { return !page->list().isRunning(first); }));
    EXPECT_FALSE(page->list().cards().first().unread) << "the All tab keeps the card as read";

    // Fails the next mark, so the card must be unread again or still unread afterwards.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/r/QorUmsInbox__markRead"),
        PlatformSim::nopError(500, QStringLiteral("err"), QStringLiteral("down")));
    // A copy of the cards, so the iterator stays valid while the page changes its own list.
    const auto cards = page->list().cards();
    const auto unread = std::find_if(cards.cbegin(), cards.cend(), [](const auto& c) { return c.unread; });
    ASSERT_NE(unread, cards.cend());
    page->markRead(unread->id);
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to mark as read")));
    // The card is read from the page again at the same position, because the copy would not show a
    // change.
    EXPECT_TRUE(page->list().cards().at(static_cast<int>(unread - cards.cbegin())).unread);

    page->selectTab(NotificationTab::unread);
    ASSERT_TRUE(waitUntil([&] { return settled(page) && !page->shownIds().isEmpty(); }));
    // Taken after the tab has settled, so a later request could only come from the clearing.
    const int loads = requestsTo(QStringLiteral("POST"), kInboxCall);
    page->clearUnread();
    ASSERT_TRUE(answer(false));
    // Answering "Cancel" sends nothing to the platform.
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), QStringLiteral("/r/QorUmsInbox__markAllRead")), 0);
    page->clearUnread();
    ASSERT_TRUE(answer(true));
    EXPECT_TRUE(waitForToast(QStringLiteral("Unread messages cleared")));
    // The page empties its list itself, which is why the number of loads can stay the same below.
    EXPECT_TRUE(page->shownIds().isEmpty());
    EXPECT_EQ(page->stateText(), QStringLiteral("No unread messages"));
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), kInboxCall), loads) << "no reload after clearing";

    // A failing load shows its state; retry loads the page again.
    sim.failNext(QStringLiteral("POST"), kInboxCall, PlatformSim::nopError(500, QStringLiteral("e"), {}));
    page->refresh();
    ASSERT_TRUE(waitUntil([&] { return page->list().firstPageFailed(); }));
    EXPECT_EQ(page->stateText(), QStringLiteral("Failed to load messages. Pull down or tap to retry."));
    // The log line names the tab in Chinese although the page is in English: log texts do not
    // follow the language. The page key 0 stands for the first page.
    EXPECT_TRUE(testsupport::logged(
        LogLevel::debug, QStringLiteral("NotificationPage._fetchPage failed, pageKey: 0, tab: 未读, error: ")));
    // The failure was set for one request, so this second load gets a normal answer and clears the
    // error.
    page->retry();
    ASSERT_TRUE(waitUntil([&] { return settled(page) && !page->list().error(); }));
}

// The dot beside a message's body: red, orange, amber or blue by its level and words.
TEST_F(NotificationPageTest, TheSeverityDotsHaveTheMessageCentersColours)
{
    // The colours are opaque ARGB values. The critical row has a harmless body, so its level
    // decides. The two p2 rows have different colours, so the level alone does not settle it and
    // the words count too.
    const struct {
        const char* id;
        const char* level;
        const char* body;
        QRgb colour;
    } cases[] = {
        {"critical", "P0", "fine", 0xFFF53F3F},
        {"major", "p2", "a major fault", 0xFFFF7D00},
        {"warning", "p2", "x", 0xFFFFB400},
        {"normal", "p3", "x", 0xFF2F6BFF},
    };
    Json inbox = Json::array();
    for (const auto& c : cases) {
        inbox.push_back({{"inboxId", c.id}, {"title", c.id}, {"content", c.body}, {"level", c.level},
            {"createdAt", 1735689600000}, {"readFlag", false}});
    }
    sim.store().nop()["inbox"] = inbox;
    signInAs();
    NotificationPage* page = open();
    ASSERT_TRUE(waitUntil([&] { return settled(page) && page->shownIds().size() == 4; }));
    for (const auto& c : cases) {
        // Cards are found by the message id in their object name, so the check does not depend on
        // their order; all four have the same time.
        auto* card = page->findChild<QWidget*>(QStringLiteral("card_") + QLatin1String(c.id));
        ASSERT_NE(card, nullptr) << c.id;
        auto* dot = card->findChild<QWidget*>(QStringLiteral("severityDot"));
        ASSERT_NE(dot, nullptr) << c.id;
        // The dot is drawn and read at its centre, away from the smoothed edge, where the colour
        // is mixed with the background.
        const QImage drawn = dot->grab().toImage();
        EXPECT_EQ(drawn.pixelColor(drawn.rect().center()).rgba(), c.colour) << c.id;
    }
}

TEST_F(NotificationPageTest, SigningOutShowsTheHintAndSigningInReloads)
{
    NotificationPage* page = open();
    EXPECT_TRUE(page->signInHintShown());
    // Signed out, the page must not ask for the inbox at all.
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), kInboxCall), 0);
    signInAs();
    // Nothing is called on the page here: the open page notices the sign-in and loads the two
    // messages of the fixture.
    ASSERT_TRUE(waitUntil([&] { return settled(page) && page->shownIds().size() == 2; }));
    EXPECT_FALSE(page->signInHintShown());
    runTask(login->logout());
    EXPECT_TRUE(page->signInHintShown());
    // The messages of the user who left must not stay on screen under the hint.
    EXPECT_TRUE(page->shownIds().isEmpty());
}

namespace {

class PreferencePageTest : public AccountTest {
protected:
    // Signs in first, because the page loads the preferences of the signed-in user, and returns
    // once that load has ended.
    UserPreferenceSettingPage* open()
    {
        signInAs();
        auto* page = new UserPreferenceSettingPage(*login);
        router->pushPage(page);
        EXPECT_TRUE(waitUntil([page] { return !page->loading(); }));
        return page;
    }
};

} // namespace

TEST_F(PreferencePageTest, ListsEverythingSortedAndSearchesKeysOnly)
{
    UserPreferenceSettingPage* page = open();
    // The order is by character code, where capitals come before small letters: "Theme" stands
    // before "dashboard".
    EXPECT_EQ(page->shownKeys(), (QStringList {"Theme", "dashboard", "notifications", "pageSize", "recentProjects"}));
    // The search ignores case and the spaces around the text.
    page->searchField()->setText(QStringLiteral(" THEME "));
    EXPECT_EQ(page->shownKeys(), QStringList {"Theme"});
    page->searchField()->setText(QStringLiteral("dark")); // a value, not a key
    EXPECT_TRUE(page->shownKeys().isEmpty());
    EXPECT_EQ(page->stateText(), QStringLiteral("No user preferences"));
}

TEST_F(PreferencePageTest, EditorChecksThenSavesAndReloads)
{
    UserPreferenceSettingPage* page = open();
    // A stored value that is not an object cannot be saved back unchanged.
    PreferenceEditDialog* dialog = page->openEditor(QStringLiteral("pageSize"));
    // The key of a stored preference cannot be edited; a changed key would save a second entry and
    // leave the first.
    EXPECT_TRUE(dialog->keyField()->isReadOnly());
    dialog->save();
    EXPECT_EQ(dialog->problemText(), QStringLiteral("Value must be a JSON object"));
    dialog->reject();

    // Without a key the editor starts a new preference, with an empty object as its value.
    dialog = page->openEditor(std::nullopt);
    EXPECT_EQ(dialog->valueField()->toPlainText(), QStringLiteral("{}"));
    // The value "{}" is already valid, so the missing key is the one thing to report.
    dialog->save();
    EXPECT_EQ(dialog->problemText(), QStringLiteral("Key is required"));
    dialog->keyField()->setText(QStringLiteral("  chart  "));
    // JSON cut off after the colon: this fails in parsing, a different message from valid JSON
    // that is not an object.
    dialog->valueField()->setPlainText(QStringLiteral("{\"window\": "));
    dialog->save();
    EXPECT_EQ(dialog->problemText(), QStringLiteral("Enter valid JSON"));
    dialog->valueField()->setPlainText(QStringLiteral("{\"window\": \"12h\"}"));
    dialog->save();
    EXPECT_TRUE(waitForToast(QStringLiteral("Saved successfully")));
    // The toast comes with the saved answer, while the list is read again after it, so the new key
    // is looked for once the page is idle.
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_TRUE(page->shownKeys().contains(QStringLiteral("chart"))) << "the key is sent trimmed, then reloaded";
    // Looks in the platform's own store, to show that the object arrived under the trimmed key.
    EXPECT_EQ(sim.store().nop()["preferences"]["chart"]["window"], "12h");

    sim.failNext(QStringLiteral("POST"), QStringLiteral("/r/QorUserPreference__qor_putMyPreference"),
        PlatformSim::nopError(400, QStringLiteral("pref.bad"), QStringLiteral("bad value")));
    // Saves straight through the page, without the editor, since the case is about the platform's
    // refusal. The toast carries the whole error text with its status.
    page->save(PreferenceEdit {QStringLiteral("x"), Json::object()});
    EXPECT_TRUE(waitForToast(
        QStringLiteral("Save failed: ThingsboardError: message: [bad value], errorCode: ThingsBoardErrorCode.general, "
                       "status: 400")));
}

TEST_F(PreferencePageTest, DeleteAsksAndTellsAFalseAnswerFromAnError)
{
    UserPreferenceSettingPage* page = open();
    // A cancelled delete must leave the key in the list.
    page->remove(QStringLiteral("Theme"));
    ASSERT_TRUE(answer(false));
    EXPECT_TRUE(page->shownKeys().contains(QStringLiteral("Theme")));
    page->remove(QStringLiteral("Theme"));
    ASSERT_TRUE(answer(true));
    EXPECT_TRUE(waitForToast(QStringLiteral("Deleted successfully")));
    ASSERT_TRUE(waitUntil([&] { return !page->busy() && !page->shownKeys().contains(QStringLiteral("Theme")); }));

    // The call itself succeeds and answers false, so there is no error to quote, and the toast has
    // its plain text.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/r/QorUserPreference__qor_deleteMyPreference"),
        PlatformSim::nopOk(false));
    page->remove(QStringLiteral("pageSize"));
    ASSERT_TRUE(answer(true));
    EXPECT_TRUE(waitForToast(QStringLiteral("failed")));
    // The page must be idle before the next failure is set up, or a reload still under way could
    // use it up.
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));

    sim.failNext(QStringLiteral("POST"), QStringLiteral("/r/QorUserPreference__qor_getMyPreferences"),
        PlatformSim::nopError(500, QStringLiteral("e"), QStringLiteral("down")));
    page->reload();
    // A failed load shows its own text, which differs from the one for an empty list.
    ASSERT_TRUE(waitUntil([&] { return page->loadFailed(); }));
    EXPECT_EQ(page->stateText(), QStringLiteral("Failed to load user preferences"));
    EXPECT_TRUE(testsupport::logged(LogLevel::debug, QStringLiteral("加载用户偏好失败: ")));
}

TEST_F(AccountTest, LogViewerShowsNewEntriesCopiesOldestFirstAndClears)
{
    // The fixture's SetUp() clears the log as its last step, so these two entries are all there
    // is: one debug and one trace.
    debugLog(QStringLiteral("first entry"));
    traceLog(QStringLiteral("a trace entry"));
    auto* page = new AppLogPage();
    router->pushPage(page);
    // The trace level is off at first, so one of the two entries is shown.
    EXPECT_EQ(page->countText(), QStringLiteral("Showing 1 / 2"));
    debugLog(QStringLiteral("second entry"));
    ASSERT_TRUE(waitUntil([&] { return page->listModel()->rowCount() == 2; }));
    // The newest entry is in row 0.
    EXPECT_EQ(page->listModel()->index(0).data().toString(), QStringLiteral("second entry"));

    // A marker on the clipboard, to prove below that copying an empty result leaves it alone.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    page->searchField()->setText(QStringLiteral("nothing like it"));
    EXPECT_TRUE(page->emptyNoteShown());
    page->copyAll();
    EXPECT_TRUE(waitForToast(QStringLiteral("No logs match the current filter")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    // Matches all three entries by text, without regard to case and outer spaces, but the trace
    // one is still held back by its level.
    page->searchField()->setText(QStringLiteral(" ENTRY "));
    page->copyAll();
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    // The copied text runs from old to new, the reverse of the list on screen, so that it reads
    // like a log file.
    EXPECT_TRUE(lines[0].endsWith(QLatin1String("] DEBUG first entry")));
    EXPECT_TRUE(lines[1].endsWith(QLatin1String("] DEBUG second entry")));

    // Turns the trace level on in addition; with the search emptied, all three entries show.
    page->levelButton(LogLevel::trace)->click();
    page->searchField()->clear();
    EXPECT_EQ(page->listModel()->rowCount(), 3);
    page->copyEntry(1); // second, trace, first
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(QLatin1String("] TRACE a trace entry")));

    page->clearAll();
    ASSERT_TRUE(answer(false));
    EXPECT_EQ(page->listModel()->rowCount(), 3);
    page->clearAll();
    ASSERT_TRUE(answer(true));
    EXPECT_EQ(page->listModel()->rowCount(), 0);
    // Clearing removes the log's history too, not just the rows of this page.
    EXPECT_TRUE(AppLog::historyLogs().isEmpty());
    // The page must go on following the log after it was cleared.
    debugLog(QStringLiteral("after clearing"));
    ASSERT_TRUE(waitUntil([&] { return page->listModel()->rowCount() == 1; }));
}

TEST_F(AccountTest, DocumentsPickTheirAssetAndShowFailures)
{
    // A loader that throws for whatever path it gets, in place of the one that reads the shipped
    // files.
    const auto failing = [](const QString& path) -> QString { throw AssetError("missing " + path.toStdString()); };
    // The manual has an asset per language and shows nothing when it fails; the other two show a
    // message in the chosen language. The log lines are Chinese in all rows, since they do not
    // follow the language.
    const struct {
        DocumentPage::Kind kind;
        Language language;
        const char* asset;
        const char* shownOnFailure;
        const char* logLine;
    } cases[] = {
        {DocumentPage::Kind::manual, Language::zh_HK, "manual/manual-tr.md", "", "无法加载用户手册: missing"},
        {DocumentPage::Kind::manual, Language::zh_CN, "manual/manual.md", "", "无法加载用户手册: missing"},
        {DocumentPage::Kind::termsOfService, Language::en_US, "tos.md", "Failed to load Terms of Service",
            "无法加载服务条款: missing"},
        {DocumentPage::Kind::privacyPolicy, Language::ru_RU, "pp.md",
            "Не удалось загрузить политику конфиденциальности", "无法加载隐私政策: missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asset);
        AppLocalizer::instance().setLanguage(c.language);
        auto* shown = new DocumentPage(c.kind);
        router->pushPage(shown);
        // loaded() means that the attempt has ended, with or without a text, which is why the
        // failing page below reaches it too.
        ASSERT_TRUE(waitUntil([&] { return shown->loaded(); }));
        EXPECT_EQ(shown->assetPath(), QString::fromLatin1(c.asset));
        // With the default loader the asset must exist and have a text, so a document that was not
        // shipped is found here.
        EXPECT_FALSE(shown->view()->toPlainText().trimmed().isEmpty());

        auto* broken = new DocumentPage(c.kind, failing);
        router->pushPage(broken);
        ASSERT_TRUE(waitUntil([&] { return broken->loaded(); }));
        EXPECT_EQ(broken->view()->toPlainText().trimmed(), QString::fromUtf8(c.shownOnFailure));
        EXPECT_TRUE(testsupport::logged(LogLevel::debug, QString::fromUtf8(c.logLine)));
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// Draws the account pages as the user sees them, in English and Chinese, small and large.
// Skipped unless WY_SCREENSHOT_DIR names a folder for the pictures.
TEST_F(AccountTest, ScreenshotsOfThePagesInEnglishAndChinese)
{
    if (qEnvironmentVariableIsEmpty("WY_SCREENSHOT_DIR")) {
        GTEST_SKIP() << "WY_SCREENSHOT_DIR is not set";
    }
    const QString dir = qEnvironmentVariable("WY_SCREENSHOT_DIR");
    // Makes the folder and its missing parents; without it the pictures could not be saved.
    QDir().mkpath(dir);
    sim.seedInbox(24, QDateTime::currentMSecsSinceEpoch());
    signInAs(QStringLiteral("vendor@example.com"));
    debugLog(QStringLiteral("SysDicts loaded: alarm-level, monitoring-metric"));
    // Functions and not pages, because a new page is built for each language.
    const struct {
        const char* name;
        std::function<QWidget*()> make;
    } pages[] = {
        {"account", [this] { return new AccountManagementPage(*login, bloc.get(), {}); }},
        {"messages", [this] { return new NotificationPage(*login); }},
        {"preferences", [this] { return new UserPreferenceSettingPage(*login); }},
        {"logs", [] { return new AppLogPage(); }},
    };
    for (Language language : {Language::en_US, Language::zh_CN}) {
        AppLocalizer::instance().setLanguage(language);
        for (const auto& p : pages) {
            QWidget* page = p.make();
            router->pushPage(page);
            for (const QSize size : {QSize(640, 320), QSize(1280, 900)}) {
                window->resize(size);
                // Gives the page time to load its data and lay itself out in the new size before
                // the picture is taken.
                testsupport::spinEventLoop(std::chrono::milliseconds(400));
                // Page, language and width make up the name, so no picture overwrites another; the
                // logs page in the small window ends in "_640.png".
                EXPECT_TRUE(window->grab().save(QStringLiteral("%1/account_%2_%3_%4.png")
                                                    .arg(dir, QString::fromLatin1(p.name), languageLocaleTag(language))
                                                    .arg(size.width())));
            }
            router->popPage();
        }
    }
}

// Each account page that closes while the platform has not answered its calls ends
// them: the replies are aborted, the coroutines resumed and freed. (The account page
// reads the user through the login service, whose read is shared and runs on.)
TEST_F(AccountTest, APageThatClosesEndsThePlatformCallsItWaitsFor)
{
    signInAs(QStringLiteral("vendor@example.com"));
    const struct {
        const char* name;
        std::function<QWidget*()> make;
    } pages[] = {
        {"messages", [this] { return new NotificationPage(*login); }},
        {"preferences", [this] { return new UserPreferenceSettingPage(*login); }},
    };
    // Replies left over from the sign-in must be gone first, so that those counted below belong to
    // the page.
    ASSERT_TRUE(testsupport::repliesEnd(&login->client()));
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        // The delay is 3,600,000 ms, one hour, so no answer arrives during the test, and a reply
        // that ends was ended by the closing page.
        sim.http().setRequestDelay(3'600'000);
        // Emptied so that the next request seen is one the page made.
        sim.clearRequests();
        router->pushPage(p.make());
        ASSERT_TRUE(testsupport::waitUntil([&] { return !sim.requests().empty(); }));
        // Makes sure a call is really open; otherwise the check after closing would pass with
        // nothing to end.
        EXPECT_GT(testsupport::repliesOf(&login->client()), 0);
        router->popPage();
        // The pop alone leaves the deletion to the event loop, so it is carried out here before
        // the replies are counted.
        flushDeletes();
        EXPECT_TRUE(testsupport::repliesEnd(&login->client()))
            << testsupport::repliesOf(&login->client()) << " replies left";
        // The delay applies to the whole simulated platform, so it is lifted again for the calls
        // that follow.
        sim.http().setRequestDelay(0);
    }
}
