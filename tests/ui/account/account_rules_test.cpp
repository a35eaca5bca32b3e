// The account area's rules without widgets: sign-on addresses and the callback test,
// the account page's fallbacks and password checks, the menu, the manual's locale, the
// log viewer's list, the message center's paging and the preference editor's checks.
#include "ui/account/app_log_page.h"
#include "ui/account/logic/account_rules.h"
#include "ui/account/logic/document_rules.h"
#include "ui/account/logic/inbox_model.h"
#include "ui/account/logic/log_viewer_model.h"
#include "ui/account/logic/preference_rules.h"
#include "ui/account/logic/sso_flow.h"
#include "ui/account/me_menu.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

using brenmor_client::AuthUser;
using brenmor_client::UmsInboxItem;
using brenmor_client::User;

// GoogleTest picks this overload through argument-dependent lookup, since QString is in the global
// namespace, so a failed comparison prints quoted text and not a dump of the string's elements.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// The whole address is compared as text, so the order and the encoding of the parameters are part
// of the contract. In the second row tenant=x and tenant=y collapse into one entry that keeps the
// first position and takes the last value. The old scope and state are overwritten where they
// stand, and only the parameters not yet present are appended.
TEST(SsoFlowTest, AuthorisationAddressKeepsTheQueryAndSetsOursInPlace)
{
    // The colons and slashes of this value must come out as %3A and %2F. The space in the client
    // name becomes a plus sign, while an existing a+b%2Bc must survive decoding and encoding
    // unchanged.
    const QString redirect = QStringLiteral("http://127.0.0.1:8080/oauth-callback");
    const struct {
        const char* authUrl;
        const char* expected;
    } cases[] = {
        {"https://idp.test/authorize",
            "https://idp.test/authorize?client_id=wy+client&response_type=code&redirect_uri=http%3A%2F%2F127.0.0.1%"
            "3A8080%2Foauth-callback&scope=openid+profile+email&state=S"},
        // Parameters of the provider stay in their place; ours replace theirs in place.
        {"https://idp.test/a?tenant=x&scope=old&state=old&tenant=y",
            "https://idp.test/a?tenant=y&scope=openid+profile+email&state=S&client_id=wy+client&response_type=code&"
            "redirect_uri=http%3A%2F%2F127.0.0.1%3A8080%2Foauth-callback"},
        {"https://idp.test/a?note=a+b%2Bc",
            "https://idp.test/a?note=a+b%2Bc&client_id=wy+client&response_type=code&redirect_uri=http%3A%2F%2F127.0."
            "0.1%3A8080%2Foauth-callback&scope=openid+profile+email&state=S"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sso::buildAuthUrl(
                      QString::fromLatin1(c.authUrl), QStringLiteral("wy client"), redirect, QStringLiteral("S")),
            QString::fromLatin1(c.expected))
            << c.authUrl;
    }
    // The request carries no PKCE parameter. The search covers the whole address, so
    // code_challenge_method would be caught as well.
    EXPECT_FALSE(
        sso::buildAuthUrl(QStringLiteral("https://idp.test/a"), QStringLiteral("c"), redirect, QStringLiteral("S"))
            .contains(QLatin1String("code_challenge")));
    // The base address ends in a slash here, and the result must still have a single one before
    // the path.
    EXPECT_EQ(sso::redirectUriFor(QStringLiteral("http://h:1/")), QStringLiteral("http://h:1/oauth-callback"));
}

// The first number needs at least 16 digits, which the microseconds since 1970 have today;
// milliseconds would give only 13 and fail the pattern.
TEST(SsoFlowTest, StateIsMicrosecondsAndABoundedSecureRandomNumber)
{
    const QString a = sso::createOAuthState();
    const QString b = sso::createOAuthState();
    const QRegularExpression form(QStringLiteral("^(\\d{16,})-(\\d+)$"));
    const auto m = form.match(a);
    // The assertion must stop the test here: without a match captured(2) is empty and converts to
    // 0, which would pass the range check below.
    ASSERT_TRUE(m.hasMatch()) << a.toStdString();
    EXPECT_LT(m.captured(2).toLongLong(), 2147483647LL);
    EXPECT_NE(a, b);
}

// The rows follow the order of the decision. Origin and path decide first whether the address is
// ours at all, then an error from the provider is shown, and only then do state and code count.
// The error row with the long description has no state and still shows its text, so the error must
// be looked at before the state.
TEST(SsoFlowTest, CallbackTestFollowsOriginPathErrorStateAndCode)
{
    // The checker is built once with the expected origin and state and then judges each address by
    // itself, so the rows do not depend on one another.
    const sso::CallbackCheck check(QUrl(QStringLiteral("https://platform.test")), QStringLiteral("st-1"));
    using Action = sso::CallbackResult::Action;
    // Port 443 equals no port for https, and the host is compared without regard to case. State
    // and code are decoded and trimmed before use: %20st-1%20 matches st-1, and +c+ yields c. The
    // state itself is case-sensitive, so ST-1 fails.
    const struct {
        const char* url;
        bool handled;
        Action action;
        const char* text;
    } cases[] = {
        {"https://idp.test/login", false, Action::none, ""},
        {"http://platform.test/oauth-callback?state=st-1&code=c", false, Action::none, ""}, // other scheme
        {"https://platform.test:8443/oauth-callback?state=st-1&code=c", false, Action::none, ""}, // other port
        {"https://platform.test/oauth-callback/?state=st-1&code=c", false, Action::none, ""}, // trailing slash
        {"https://platform.test/other?state=st-1&code=c", false, Action::none, ""},
        {"https://platform.test:443/oauth-callback?state=st-1&code=c", true, Action::exchange, "c"},
        {"https://PLATFORM.test/oauth-callback.html?state=%20st-1%20&code=+c+", true, Action::exchange, "c"},
        {"https://platform.test/oauth-callback?error=denied&state=st-1&code=c", true, Action::showError, "denied"},
        {"https://platform.test/oauth-callback?error=denied&error_description=The+user+said+no", true,
            Action::showError, "The user said no"},
        // An empty description hides the error code: the state check decides.
        {"https://platform.test/oauth-callback?error=denied&error_description=&state=st-1&code=c", true,
            Action::exchange, "c"},
        {"https://platform.test/oauth-callback?state=st-1", true, Action::showError, "缺少授权码"},
        {"https://platform.test/oauth-callback?state=st-1&code=%20", true, Action::showError, "缺少授权码"},
        {"https://platform.test/oauth-callback?state=st-2&code=c", true, Action::showError, "state 校验失败"},
        {"https://platform.test/oauth-callback?code=c", true, Action::showError, "state 校验失败"},
        {"https://platform.test/oauth-callback?state=ST-1&code=c", true, Action::showError, "state 校验失败"},
    };
    for (const auto& c : cases) {
        const sso::CallbackResult r = check.check(QUrl(QString::fromUtf8(c.url)), false);
        // The parentheses around the expected value are needed because the preprocessor would
        // otherwise split the braces at their commas into extra macro arguments.
        EXPECT_EQ(r, (sso::CallbackResult {c.handled, c.action, QString::fromUtf8(c.text)})) << c.url;
    }
    // With the second argument true, even an address of another origin is reported as handled with
    // nothing to do, where the same kind of address gives handled = false when no exchange runs.
    const sso::CallbackResult busy = check.check(QUrl(QStringLiteral("https://idp.test/x")), true);
    EXPECT_EQ(busy, (sso::CallbackResult {true, Action::none, {}})) << "an exchange is running";

    const sso::CallbackCheck plain(QUrl(QStringLiteral("http://127.0.0.1:8080")), QStringLiteral("s"));
    EXPECT_TRUE(
        plain.check(QUrl(QStringLiteral("http://127.0.0.1:8080/oauth-callback?state=s&code=1")), false).handled);
    // Without a port the address means port 80, which differs from the 8080 of the expected
    // origin.
    EXPECT_FALSE(plain.check(QUrl(QStringLiteral("http://127.0.0.1/oauth-callback?state=s&code=1")), false).handled);
    // Only the leading prefix is cut off; the same word inside the brackets has to stay.
    EXPECT_EQ(sso::formatError(QStringLiteral("StateError: SSO 请求失败 (StateError: x)")),
        QStringLiteral("SSO 请求失败 (StateError: x)"));
}

// The three sources are tried in turn for each field: the user record, then the token, then a dash
// or the given text. The same user object is changed step by step, so later checks rest on the
// earlier assignments.
TEST(AccountRulesTest, ProfileFallsBackToTheTokenAndDash)
{
    const QString notSet = QStringLiteral("Name not set");
    User user;
    // This sets the optional to an empty string, which is not the same as leaving it without a
    // value. A present but empty name leads to the "not set" text, and the avatar then shows a
    // question mark.
    user.displayName = QString();
    user.userName = QStringLiteral("vera");
    user.deptId = QStringLiteral("vendor");
    user.deptName = QStringLiteral("Vendor service");
    user.roles = QStringList {QStringLiteral("qor-platform-admin"), QStringLiteral("viewer")};
    AuthUser token;
    token.sub = QStringLiteral("vera@example.com");
    token.email = QStringLiteral("token@example.com");

    AccountProfile p = AccountProfile::of(user, token, notSet);
    EXPECT_EQ(p.name, notSet) << "an empty display name is not replaced by the user name";
    EXPECT_EQ(p.avatarLetter, QStringLiteral("?"));
    // The user record has no email yet, so the token's address is taken; once line by line the
    // record gets its own, that one wins.
    EXPECT_EQ(p.email, QStringLiteral("token@example.com"));
    EXPECT_EQ(p.username, QStringLiteral("vera"));
    EXPECT_EQ(p.organization, QStringLiteral("Vendor service"));
    EXPECT_EQ(p.roles,
        (QList<AccountProfile::Role> {
            {QStringLiteral("qor-platform-admin"), true}, {QStringLiteral("viewer"), false}}));
    EXPECT_TRUE(p.showOtherSettings);

    // Now the optional holds no value at all, which opens the way to the user name: "vera" becomes
    // the name and V the avatar letter.
    user.displayName.reset();
    user.email = QStringLiteral("vera@example.com");
    // The department id must equal "vendor" exactly, without case folding or trimming. The admin
    // role is still in the list during these rounds, so that role alone does not turn the settings
    // on.
    for (const char* dept : {"Vendor", "vendor ", "survey"}) {
        user.deptId = QString::fromLatin1(dept);
        EXPECT_FALSE(AccountProfile::of(user, token, notSet).showOtherSettings) << dept;
    }
    p = AccountProfile::of(user, token, notSet);
    EXPECT_EQ(p.name, QStringLiteral("vera")) << "an absent display name gives way to the user name";
    EXPECT_EQ(p.avatarLetter, QStringLiteral("V"));
    EXPECT_EQ(p.email, QStringLiteral("vera@example.com"));

    // Without a user record the username comes from the token's subject, while organization and
    // roles have no counterpart in the token and stay a dash and an empty list.
    p = AccountProfile::of(std::nullopt, token, notSet);
    EXPECT_EQ(p.username, QStringLiteral("vera@example.com")) << "the token's subject";
    EXPECT_EQ(p.organization, kNoValue);
    EXPECT_TRUE(p.roles.isEmpty());
    p = AccountProfile::of(std::nullopt, std::nullopt, notSet);
    EXPECT_EQ(p.email, kNoValue);
    EXPECT_EQ(p.username, kNoValue);
}

// The checks run as empty field, mismatch, same as old, and the first that applies is returned.
// For same/same/other two problems are true at once, and the order decides that the mismatch is
// the one reported.
TEST(AccountRulesTest, PasswordChecksRunInOrderOnTheTextsAsTyped)
{
    const struct {
        const char* current;
        const char* next;
        const char* confirmation;
        PasswordProblem problem;
    } cases[] = {
        {"", "a", "a", PasswordProblem::emptyField}, {"old", "new", "", PasswordProblem::emptyField},
        {"old", "new", "other", PasswordProblem::mismatch},
        {"same", "same", "other", PasswordProblem::mismatch}, // the mismatch is reported first
        {"same", "same", "same", PasswordProblem::sameAsOld},
        {"   ", "new", "new", PasswordProblem::none}, // spaces count as filled in
        {"old", "short", "short", PasswordProblem::none}, // the 8-character tip is advice only
        {"old", "new ", "new", PasswordProblem::mismatch}, // nothing is trimmed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkPasswordChange(
                      QString::fromLatin1(c.current), QString::fromLatin1(c.next), QString::fromLatin1(c.confirmation)),
            c.problem)
            << c.current << "/" << c.next << "/" << c.confirmation;
    }
}

// The lists are compared with their order and grouping. With both flags true, workOrders goes
// between the language and the manual and viewLogs heads the second group; the number of groups
// stays at three.
TEST(AccountRulesTest, MenuGroupsFollowSignInAndDebugMode)
{
    using E = MeMenuEntry;
    EXPECT_EQ(meMenuGroups(false, false),
        (QList<QList<E>> {{E::language, E::userManual}, {E::settings, E::aboutApp, E::contactUs},
            {E::termsOfService, E::privacyPolicy}}));
    EXPECT_EQ(meMenuGroups(true, true),
        (QList<QList<E>> {{E::language, E::workOrders, E::userManual},
            {E::viewLogs, E::settings, E::aboutApp, E::contactUs}, {E::termsOfService, E::privacyPolicy}}));
    EXPECT_EQ(meMenuRoute(E::viewLogs), QStringLiteral("/app_log"));
    EXPECT_EQ(meMenuRoute(E::contactUs), QStringLiteral("/about_me"));

    // Chinese, Japanese and Korean locales put the family name first. The last entry also carries
    // a script, which must not disturb the answer.
    for (const char* name : {"zh_CN", "zh_HK", "ja_JP", "ko_KR", "zh_Hant_TW"}) {
        EXPECT_TRUE(lastNameFirst(QLocale(QString::fromLatin1(name)))) << name;
    }
    for (const char* name : {"en_US", "ru_RU", "he_IL"}) {
        EXPECT_FALSE(lastNameFirst(QLocale(QString::fromLatin1(name)))) << name;
    }
}

TEST(DocumentRulesTest, ManualLocaleAndPictureLayout)
{
    // The language must be Chinese before anything else counts, so en_HK gets the standard manual.
    // After that either sign is enough: the script in zh_Hant_CN, or the region in zh_Hans_HK even
    // though its script is simplified.
    const struct {
        const char* locale;
        bool traditional;
    } cases[] = {{"zh_HK", true}, {"zh_TW", true}, {"zh_Hant_CN", true}, {"zh_Hant", true}, {"zh_CN", false},
        {"zh_Hans_HK", true}, {"zh", false}, {"en_HK", false}, {"ru_RU", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(manualAssetFor(QLocale(QString::fromLatin1(c.locale))),
            c.traditional ? QStringLiteral("manual/manual-tr.md") : QStringLiteral("manual/manual.md"))
            << c.locale;
    }
    // The figures fit a fixed 104 taken off after scaling: 900 - 104 = 796, and with the folder 50
    // read as a percentage 900 / 2 - 104 = 346.
    EXPECT_EQ(manualPictureWidth(QStringLiteral("images/a.png"), 900), 796);
    EXPECT_EQ(manualPictureWidth(QStringLiteral("images/50/a.png"), 900), 346);
    // Here 100 / 2 - 104 would be -54, so the width is held at 0 and never reaches the layout as a
    // negative number.
    EXPECT_EQ(manualPictureWidth(QStringLiteral("images/50/a.png"), 100), 0);
    EXPECT_EQ(manualPicturePath(QStringLiteral("images/a.png")), QStringLiteral(":/assets/manual/images/a.png"));
    // Only relative paths below images/ are mapped into the resources. The fourth example starts
    // with the right folder but climbs out of it through its dot segments, so a test of the prefix
    // alone would not do. Each refusal gives an empty path.
    for (const char* bad : {"../tos.md", "/etc/passwd", "http://x/a.png", "images/../../a", ""}) {
        EXPECT_EQ(manualPicturePath(QString::fromLatin1(bad)), QString()) << bad;
    }
}

namespace {

// Entries made without a second share one timestamp, so the order that the tests see has to come
// from the order of insertion and not from sorting by time.
LogMessage entry(LogLevel level, const char* text, int second = 0)
{
    return LogMessage(level, QString::fromUtf8(text), QDateTime(QDate(2025, 3, 7), QTime(9, 5, second)));
}

// Returns the texts in display order, top row first. Each shown element wraps a LogMessage, hence
// the doubled member access.
QStringList shownTexts(const LogViewerModel& model)
{
    QStringList out;
    for (const auto& e : model.shown()) {
        out << e.message.message;
    }
    return out;
}

} // namespace

TEST(LogViewerModelTest, NewestFirstTraceHiddenSearchTrimmedAndCaseBlind)
{
    // The history is handed over oldest first, and the model turns it round for display.
    LogViewerModel model({entry(LogLevel::trace, "trace one"), entry(LogLevel::debug, "Load Done"),
        entry(LogLevel::error, "load failed: x")});
    EXPECT_EQ(shownTexts(model), (QStringList {"load failed: x", "Load Done"})) << "newest first, trace hidden";
    model.toggle(LogLevel::trace);
    EXPECT_EQ(model.shown().size(), 3u);
    // Trace is switched on by now, so "trace one" disappears because of the search and not because
    // of its level.
    model.setSearch(QStringLiteral("  LOAD "));
    EXPECT_EQ(shownTexts(model), (QStringList {"load failed: x", "Load Done"}));
    model.setSearch(QStringLiteral("load d"));
    EXPECT_EQ(shownTexts(model), (QStringList {"Load Done"})) << "inner spaces count";
    EXPECT_EQ(model.copyAllText(), QStringLiteral("[2025-03-07 09:05:00] DEBUG Load Done"));
    model.setSearch(QStringLiteral("nothing"));
    // Nothing is shown, and the result is an absent value instead of an empty text, so a caller
    // can tell that there is nothing to copy.
    EXPECT_EQ(model.copyAllText(), std::nullopt);

    model.setSearch({});
    // toggle only flips a level, so isSelected is asked first. That way all five end up off
    // whatever the starting selection was.
    for (LogLevel level : {LogLevel::trace, LogLevel::debug, LogLevel::info, LogLevel::warn, LogLevel::error}) {
        if (model.isSelected(level)) {
            model.toggle(level);
        }
    }
    EXPECT_TRUE(model.shown().empty());
    // The filters affect only what is shown; the three stored entries are still counted.
    EXPECT_EQ(model.count(), 3);
}

TEST(LogViewerModelTest, KeepsAtMost1024AndCopiesOldestFirst)
{
    QList<LogMessage> history;
    // Fills the model exactly to its capacity with no entry dropped yet. Even numbers are trace
    // and odd ones info, so hidden and visible entries alternate.
    for (int i = 0; i < LogViewerModel::kCapacity; ++i) {
        history << entry(i % 2 ? LogLevel::info : LogLevel::trace, QString::number(i).toUtf8().constData());
    }
    LogViewerModel model(history);
    model.toggle(LogLevel::trace);
    EXPECT_EQ(model.shown().back().message.message, QStringLiteral("0"));
    // The returned change describes the visible rows, not the storage. Entry "0" is pushed out,
    // and as trace is switched on at this point it was the bottom row, so both flags are true.
    auto change = model.add(entry(LogLevel::warn, "new", 1));
    EXPECT_TRUE(change.insertedAtTop);
    EXPECT_TRUE(change.removedLast) << "the oldest entry left the bottom";
    EXPECT_EQ(model.count(), LogViewerModel::kCapacity);
    EXPECT_EQ(model.shown().front().message.message, QStringLiteral("new"));
    EXPECT_EQ(model.shown().back().message.message, QStringLiteral("1"));

    model.toggle(LogLevel::trace); // "1" is the oldest now; "2" (trace) is hidden
    // The two flags are independent. The new trace entry is hidden, so no row appears at the top,
    // yet it still takes a place in storage and pushes out the visible "1". The next entry "2" is
    // hidden, which leaves "3" at the bottom.
    change = model.add(entry(LogLevel::trace, "hidden"));
    EXPECT_FALSE(change.insertedAtTop);
    EXPECT_TRUE(change.removedLast);
    EXPECT_EQ(model.shown().back().message.message, QStringLiteral("3"));

    model.setSearch(QStringLiteral("new"));
    model.add(entry(LogLevel::error, "newer", 2));
    // The copied text runs oldest first, the reverse of the display, and covers only entries that
    // pass the search.
    EXPECT_EQ(model.copyAllText(), QStringLiteral("[2025-03-07 09:05:01] WARN new\n[2025-03-07 09:05:02] ERROR newer"));
    model.clear();
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.search(), QStringLiteral("new")) << "the search stays";
    // The kept search applies to entries added after the clearing: this one contains "new" and is
    // therefore shown.
    model.add(entry(LogLevel::info, "new again"));
    EXPECT_EQ(model.shown().size(), 1u);
}

// Adding one by one serves as the reference, and the batch path must reach the same rows while its
// item model sends valid signals.
TEST(LogViewerModelTest, ABatchOfNewEntriesShowsAsOneByOne)
{
    QList<LogMessage> history;
    // Starting five below capacity makes the batch cross the limit midway: the first 5 of its 40
    // entries fit, and the other 35 each push out an old one. Every third old entry is hidden, so
    // removals hit visible and hidden entries alike.
    for (int i = 0; i < LogViewerModel::kCapacity - 5; ++i) {
        history << entry(i % 3 ? LogLevel::info : LogLevel::trace, QString::number(i).toUtf8().constData());
    }
    QList<LogMessage> batch;
    for (int i = 0; i < 40; ++i) {
        batch << entry(i % 4 ? LogLevel::warn : LogLevel::trace, QStringLiteral("new %1").arg(i).toUtf8().constData());
    }
    LogViewerModel oneByOne(history);
    for (const LogMessage& m : batch) {
        oneByOne.add(m);
    }
    // The item model works on this object directly, as the checks on batched below show, so it is
    // declared first and outlives the item model.
    LogViewerModel batched(history);
    LogListModel rows(batched);
    // The tester has to be attached before the batch is added, because it checks the row signals
    // as they arrive. In this mode an inconsistency ends the program.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    rows.add(batch);
    // The loop below indexes both lists with one counter, so unequal sizes must stop the test
    // here.
    ASSERT_EQ(batched.shown().size(), oneByOne.shown().size());
    for (size_t i = 0; i < batched.shown().size(); ++i) {
        EXPECT_EQ(batched.shown()[i].message, oneByOne.shown()[i].message) << i;
    }
    EXPECT_EQ(rows.rowCount(), static_cast<int>(oneByOne.shown().size()));
    EXPECT_EQ(batched.count(), LogViewerModel::kCapacity);
}

TEST(InboxModelTest, CardsTakeTheFirstLineAndFallBackTitles)
{
    UmsInboxItem item;
    item.inboxId = QStringLiteral("m1");
    item.title = QStringLiteral("  ");
    // The body is the first line that is not blank, trimmed. The line before it holds just a space
    // and is skipped.
    item.content = QStringLiteral(" \n  first line  \nsecond");
    item.level = QStringLiteral("P0");
    item.readFlag = true;
    const auto card = NotificationViewData::fromInboxItem(
        item, QStringLiteral("Message Notification"), QStringLiteral("No details"));
    EXPECT_EQ(card.title, QStringLiteral("Message Notification"));
    EXPECT_EQ(card.body, QStringLiteral("first line"));
    EXPECT_FALSE(card.unread);
    item.content = QStringLiteral("  \n \n");
    EXPECT_EQ(
        NotificationViewData::fromInboxItem(item, {}, QStringLiteral("No details")).body, QStringLiteral("No details"));

    // Severities are tried from the strongest down, and at each step either the level code or a
    // word in the body is enough. That is why p3 with "CRITICAL state" is critical. The last row
    // shows that words are searched in the body only: MAJOR as a level means nothing.
    const struct {
        const char* level;
        const char* body;
        NotificationSeverity severity;
    } cases[] = {
        {"P0", "fine", NotificationSeverity::critical},
        {"p3", "CRITICAL state", NotificationSeverity::critical},
        {"", "设备危险", NotificationSeverity::critical},
        {"p2", "a major fault", NotificationSeverity::major}, // the body word beats the lower level
        {"p1", "x", NotificationSeverity::major},
        {"", "重要", NotificationSeverity::major},
        {"p2", "x", NotificationSeverity::warning},
        {"info", "Warning: low", NotificationSeverity::warning},
        {"", "警告", NotificationSeverity::warning},
        {"MAJOR", "x", NotificationSeverity::normal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(notificationSeverity(QString::fromUtf8(c.level), QString::fromUtf8(c.body)), c.severity)
            << c.level << " " << c.body;
    }
    const QLocale en(QStringLiteral("en_US"));
    EXPECT_EQ(notificationTimeText(0, en), QStringLiteral("--"));
    EXPECT_EQ(notificationTimeText(-5, en), QStringLiteral("--"));
    // The time is built as local time and goes through milliseconds back to local time, so the
    // expected text holds in whatever zone the test runs.
    const QDateTime at(QDate(2025, 3, 7), QTime(9, 5));
    EXPECT_EQ(notificationTimeText(at.toMSecsSinceEpoch(), en), QStringLiteral("2025/03/07 09:05"));
}

namespace {

// Ids continue from the given number, so unreadCards(11, 10) gives m11 to m20, as a second page
// from the server would.
QList<NotificationViewData> unreadCards(int from, int count)
{
    QList<NotificationViewData> out;
    for (int i = from; i < from + count; ++i) {
        out.append(
            {QStringLiteral("m%1").arg(i), QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("p1"), 1, true});
    }
    return out;
}

} // namespace

TEST(InboxModelTest, PagesLoadByKeyAndStaleRepliesAreDropped)
{
    InboxListModel list;
    auto first = list.next();
    ASSERT_TRUE(first);
    // A new list starts on the unread tab. The request carries the list's generation along with
    // key and offset, so that a later reply can be matched to the state it was asked for.
    EXPECT_EQ(*first, (InboxListModel::Request {list.generation(), 0, 0, true}));
    // next() marks a load as running, and the mark stays until the reply is applied, the load
    // fails or it is cancelled.
    EXPECT_FALSE(list.next()) << "one load at a time";
    EXPECT_FALSE(list.selectTab(NotificationTab::all)) << "no tab switch while loading";
    EXPECT_TRUE(list.applyPage(*first, unreadCards(1, 10), true));
    auto second = list.next();
    ASSERT_TRUE(second);
    // The offset is the number of cards already loaded, ten after the first page.
    EXPECT_EQ(second->offset, 10);

    // A tab switch while the second page is on its way: its reply is dropped.
    list.cancel();
    // Switching tabs hands back the first request of the new tab, so no separate call to next() is
    // needed. It works only because the running load was cancelled just before.
    auto all = list.selectTab(NotificationTab::all);
    ASSERT_TRUE(all);
    EXPECT_FALSE(all->unreadOnly);
    // The old request object is used on purpose. Both a late success and a late failure must
    // return false and leave the new tab untouched.
    EXPECT_FALSE(list.applyPage(*second, unreadCards(11, 10), true));
    EXPECT_FALSE(list.failPage(*second, QStringLiteral("late")));
    EXPECT_TRUE(list.cards().isEmpty());
    EXPECT_FALSE(list.selectTab(NotificationTab::all)) << "the selected tab again does nothing";

    EXPECT_TRUE(list.failPage(*all, QStringLiteral("offline")));
    EXPECT_TRUE(list.firstPageFailed());
    auto retry = list.next();
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->key, 0) << "a retry loads the failed key again";
    // The last argument says whether more pages follow; with false the next call gives no request.
    EXPECT_TRUE(list.applyPage(*retry, unreadCards(1, 3), false));
    EXPECT_FALSE(list.next()) << "the last page";
}

TEST(InboxModelTest, AcknowledgingThePageOnUnreadStartsAgainFromKeyZero)
{
    // 25 unread messages on the server; page 0 shows m1..m10.
    InboxListModel list;
    auto page = list.next();
    ASSERT_TRUE(list.applyPage(*page, unreadCards(1, 10), true));
    for (int i = 1; i <= 10; ++i) {
        const QString id = QStringLiteral("m%1").arg(i);
        ASSERT_TRUE(list.beginMarkRead(id));
        EXPECT_FALSE(list.beginMarkRead(id)) << "a second tap while the call runs";
        // On the unread tab each success takes its card out of the list. The tenth empties it
        // although more pages exist, and then the call itself returns the request to load next.
        const auto reload = list.finishMarkRead(id, true);
        if (i < 10) {
            EXPECT_FALSE(reload);
        } else {
            ASSERT_TRUE(reload);
            // After ten acknowledgements m11 stands first on the server's unread list. Asking for
            // offset 10 would jump over m11 to m20.
            EXPECT_EQ(reload->offset, 0) << "the server's unread list has moved up by ten";
            EXPECT_EQ(reload->key, 0);
        }
    }
}

TEST(InboxModelTest, AcknowledgedCardsMoveTheNextPageUpAndAllTabKeepsThem)
{
    InboxListModel list;
    auto page = list.next();
    ASSERT_TRUE(list.applyPage(*page, unreadCards(1, 10), true));
    ASSERT_TRUE(list.beginMarkRead(QStringLiteral("m2")));
    EXPECT_FALSE(list.finishMarkRead(QStringLiteral("m2"), true));
    ASSERT_TRUE(list.beginMarkRead(QStringLiteral("m3")));
    // The card stays in the list and its running mark is removed, so the user can try again.
    EXPECT_FALSE(list.finishMarkRead(QStringLiteral("m3"), false)) << "a failed call changes nothing";
    EXPECT_EQ(list.cards().size(), 9);
    EXPECT_FALSE(list.isRunning(QStringLiteral("m3")));
    auto next = list.next();
    ASSERT_TRUE(next);
    // With m2 gone the server's unread list has m11 at index 9, so 10 - 1 = 9 neither skips nor
    // repeats a message.
    EXPECT_EQ(next->offset, 9) << "one acknowledged card: the next page starts one earlier";

    InboxListModel tabs;
    // The first load is started and cancelled only to free the list for the switch to the All tab.
    ASSERT_TRUE(tabs.next());
    tabs.cancel();
    auto first = tabs.selectTab(NotificationTab::all);
    ASSERT_TRUE(first);
    ASSERT_TRUE(tabs.applyPage(*first, unreadCards(1, 2), false));
    ASSERT_TRUE(tabs.beginMarkRead(QStringLiteral("m1")));
    tabs.finishMarkRead(QStringLiteral("m1"), true);
    EXPECT_EQ(tabs.cards().size(), 2);
    EXPECT_FALSE(tabs.cards().first().unread) << "the All tab shows the card as read";
    EXPECT_FALSE(tabs.beginMarkRead(QStringLiteral("m1"))) << "a read card has nothing to acknowledge";

    // The argument tells whether someone is signed in; a refused start leaves nothing running, so
    // the next call can succeed.
    EXPECT_FALSE(tabs.beginClear(false)) << "signed out";
    ASSERT_TRUE(tabs.beginClear(true));
    EXPECT_FALSE(tabs.beginClear(true)) << "already clearing";
    tabs.finishClear(true);
    // The last card is m2, which was never acknowledged singly, so its read mark can come only
    // from the clearing.
    EXPECT_FALSE(tabs.cards().last().unread);
    EXPECT_FALSE(tabs.clearing());
}

// Unlike acknowledging the last visible card, a clear covers the pages not yet loaded too. The
// first page promised more, yet afterwards no next page may be left.
TEST(InboxModelTest, ClearingTheUnreadTabEmptiesItWithoutAReload)
{
    InboxListModel list;
    auto page = list.next();
    ASSERT_TRUE(list.applyPage(*page, unreadCards(1, 10), true));
    ASSERT_TRUE(list.beginClear(true));
    list.finishClear(false);
    EXPECT_EQ(list.cards().size(), 10) << "a failed clear leaves the cards";
    // This start succeeds only if the failed attempt before it has ended the clearing state.
    ASSERT_TRUE(list.beginClear(true));
    list.finishClear(true);
    EXPECT_TRUE(list.cards().isEmpty());
    EXPECT_FALSE(list.hasNext());
    EXPECT_FALSE(list.next()) << "no reload";
}

TEST(PreferenceRulesTest, SortFilterAndTheEditChecks)
{
    const Json prefs = parseJson(QStringLiteral(R"({"b": 1, "Z": {}, "a": [1], "Ab": "x"})"));
    QStringList keys;
    for (const auto& e : sortedPreferences(prefs)) {
        keys << e.first;
    }
    // Keys are ordered by character code: A is 65, Z is 90 and a is 97.
    EXPECT_EQ(keys, (QStringList {"Ab", "Z", "a", "b"})) << "upper case sorts before lower case";
    EXPECT_TRUE(sortedPreferences(parseJson(QStringLiteral("[1]"))).isEmpty());
    // The filter text is trimmed and compared without case, so it finds both "Ab" and "a".
    const auto shown = filterPreferences(sortedPreferences(prefs), QStringLiteral(" a "));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].first, QStringLiteral("Ab"));
    EXPECT_EQ(filterPreferences(sortedPreferences(prefs), QStringLiteral("x")).size(), 0) << "values are not searched";
    EXPECT_EQ(preferenceValueText(parseJson(QStringLiteral(R"({"a": [1]})"))),
        QStringLiteral("{\n  \"a\": [\n    1\n  ]\n}"));

    using P = PreferenceEditProblem;
    // A key of exactly the greatest length. The rows below add one character to go over the limit,
    // or spaces around it, which do not count because the key is trimmed before it is measured.
    const QString max(kMaxPreferenceKeyLength, QLatin1Char('k'));
    const struct {
        QString key;
        const char* value;
        std::optional<P> problem;
    } cases[] = {
        {QStringLiteral("   "), "{}", P::keyRequired},
        {max + QLatin1Char('k'), "{}", P::keyTooLong},
        {QStringLiteral(" ") + max + QStringLiteral(" "), "{}", std::nullopt},
        {QStringLiteral("k"), "", P::invalidJson},
        {QStringLiteral("k"), "{", P::invalidJson},
        {QStringLiteral("k"), "[1]", P::notAnObject},
        {QStringLiteral("k"), "3", P::notAnObject},
        {QStringLiteral("k"), "\"text\"", P::notAnObject},
        {QStringLiteral("k"), "true", P::notAnObject},
        {QStringLiteral("k"), "null", P::notAnObject},
        {QStringLiteral("  k "), R"({"a": 1})", std::nullopt},
    };
    for (const auto& c : cases) {
        // The result holds either a problem or the accepted edit. The assertions on the
        // alternative come first because std::get throws when the other one is held.
        const auto result = checkPreferenceEdit(c.key, QString::fromLatin1(c.value));
        if (c.problem) {
            ASSERT_TRUE(std::holds_alternative<P>(result)) << c.key.toStdString() << " " << c.value;
            EXPECT_EQ(std::get<P>(result), *c.problem) << c.key.toStdString() << " " << c.value;
        } else {
            ASSERT_TRUE(std::holds_alternative<PreferenceEdit>(result)) << c.key.toStdString();
            EXPECT_EQ(std::get<PreferenceEdit>(result).key, c.key.trimmed());
        }
    }
    // A 128-unit key of characters outside the BMP counts code units, not characters.
    QString wide;
    // Each of these characters takes two UTF-16 units, so 65 of them make 130 units. The value {}
    // is valid and the key is not blank, which leaves the length as the reason for the refusal.
    for (int i = 0; i < 65; ++i) {
        wide += QString::fromUcs4(U"\U0001F600");
    }
    EXPECT_TRUE(std::holds_alternative<P>(checkPreferenceEdit(wide, QStringLiteral("{}"))));
}
