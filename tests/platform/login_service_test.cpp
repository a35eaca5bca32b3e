/*
 * Drives TbClientService against a simulated platform through start-up, token and single sign-on,
 * user reloads and sign-out. The fixture records the service's signals in order, so the tests can
 * check that a change is published once as well as what the final state is. Tests script the
 * simulator's next reply or delay it, run a task to its end, and then often spin the event loop so
 * that late signals would still be seen. A separate test covers the parsing of dictionary options,
 * which the service loads after sign-in.
 */
#include "sim_client_fixture.h"

#include "core/log.h"
#include "platform/tb_client_service.h"

#include <nlohmann/json.hpp>

using namespace brenmor_client;
using platformsim::PlatformSim;
using platformsim::SimResponse;
using testsupport::runTask;

namespace {

const QString kUserPath = QStringLiteral("/api/auth/user");
const QString kCallback = QStringLiteral("/api/auth/sso-callback");
const QString kRedirect = QStringLiteral("wyclient://sso");

// QCoro tasks start running when they are called, so both loads are under way before the first is
// awaited. Awaiting each call directly would run them one after the other and never test sharing.
QCoro::Task<std::vector<std::optional<User>>> twoLoads(TbClientService* service)
{
    auto first = service->syncCurrentUser(true);
    auto second = service->syncCurrentUser(true);
    std::vector<std::optional<User>> out;
    out.push_back(co_await std::move(first));
    out.push_back(co_await std::move(second));
    co_return out;
}

// The load is already in flight when the sign-out runs. Its task is awaited only afterwards, so
// the result shows what a load overtaken by a sign-out hands back.
QCoro::Task<std::optional<User>> loadThenLogout(TbClientService* service)
{
    auto load = service->syncCurrentUser(true);
    co_await service->logout();
    co_return co_await std::move(load);
}

} // namespace

// A login service over the simulated platform that records what it publishes.
class LoginServiceTest : public SimClientTest {
protected:
    // The base set-up comes first because the service needs its storage and simulator. The signals
    // are connected before a test acts, so the records start with the first change. A cleared user
    // is recorded as "none".
    void SetUp() override
    {
        SimClientTest::SetUp();
        service = std::make_unique<TbClientService>(storage, TbClientServiceOptions {sim.baseUrl(), {}});
        QObject::connect(service.get(), &TbClientService::authenticatedChanged,
            [this](bool value) { authenticatedSeen.push_back(value); });
        QObject::connect(service.get(), &TbClientService::currentUserChanged,
            [this](const std::optional<User>& user) { usersSeen << (user ? user->email : QStringLiteral("none")); });
        QObject::connect(service.get(), &TbClientService::dictionariesChanged,
            [this](const SysDictionaries&) { ++dictionaryChanges; });
        // The log history is static and would otherwise still hold messages of earlier tests,
        // which logged() could then find.
        AppLog::clearLogs();
    }

    // Puts the pair directly into the secret store under the names the token storage uses, as if
    // an earlier run had signed in. The service learns of it only through initialize().
    void storePair(const PlatformSim::TokenPair& pair)
    {
        secrets->setContents({{QStringLiteral("tb_client.jwt_token"), pair.token},
            {QStringLiteral("tb_client.refresh_token"), pair.refreshToken}});
    }

    // The text of the sign-on failure of a scripted exchange reply.
    QString ssoFailure(SimResponse reply)
    {
        // The queued reply answers the next exchange, so the code sent with it does not matter.
        // The failure must carry a message, since the text is read from it directly.
        sim.failNext(QStringLiteral("POST"), kCallback, std::move(reply));
        return *expectFailure(service->loginFromSsoCode(QStringLiteral("code"), kRedirect)).message;
    }

    bool logged(const QString& text) const
    {
        for (const LogMessage& m : AppLog::historyLogs()) {
            if (m.message.contains(text)) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<TbClientService> service;
    // Holds the values in the order they were emitted, so a repeated or missing notification shows
    // up and not just a wrong final state.
    std::vector<bool> authenticatedSeen;
    QStringList usersSeen;
    int dictionaryChanges = 0;
};

TEST_F(LoginServiceTest, AScriptedSessionPublishesEachChangeOnce)
{
    runTask(service->initialize()); // nothing stored
    runTask(service->loginFromSsoCode(sim.issueSsoCode(), kRedirect));
    // The delay holds the reply back, so both loads are waiting at the same time.
    sim.delayNext(QStringLiteral("GET"), kUserPath, 200);
    runTask(twoLoads(service.get()));
    sim.delayNext(QStringLiteral("GET"), kUserPath, 300);
    runTask(loadThenLogout(service.get()));
    // Waits longer than the 300 ms delay, so the reply of the dropped load arrives and would show
    // in the records if it were published.
    testsupport::spinEventLoop(std::chrono::milliseconds(400));
    EXPECT_EQ(sim.requestsTo(QStringLiteral("GET"), kUserPath).size(), 3u)
        << "sign-in, two shared loads, the dropped one";

    // A second start with the stored session of a new sign-in, then a sign-out.
    const auto pair = sim.signIn();
    storePair(pair);
    // A second service on the same storage stands for a restarted program. Only its
    // authenticatedChanged signal is recorded, so usersSeen still describes the first service
    // alone.
    TbClientService restarted(storage, TbClientServiceOptions {sim.baseUrl(), {}});
    QObject::connect(
        &restarted, &TbClientService::authenticatedChanged, [this](bool value) { authenticatedSeen.push_back(value); });
    runTask(restarted.initialize());
    EXPECT_TRUE(restarted.currentUser().has_value());
    runTask(restarted.logout());
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    EXPECT_FALSE(restarted.currentUser().has_value());

    // The first true and false come from the first service's sign-in and sign-out, the second two
    // from the restarted one. The forced reloads in between add nothing, because the value did not
    // change.
    EXPECT_EQ(authenticatedSeen, (std::vector<bool> {true, false, true, false}));
    EXPECT_EQ(usersSeen, (QStringList {QStringLiteral("operator@example.com"), QStringLiteral("none")}));
    for (const LogMessage& m : AppLog::historyLogs()) {
        // Section 2 of a JWT, counted from zero between the dots, is its signature. Without the
        // signature a logged token could not be used, so that is the part looked for.
        EXPECT_FALSE(m.message.contains(pair.token.section(QLatin1Char('.'), 2))) << m.message.toStdString();
    }
}

TEST_F(LoginServiceTest, InitializeWithAnEmptyStoreStaysSignedOutWithoutARequest)
{
    // The generation has to grow even when nothing is stored and no signal is sent, so it cannot
    // be used as a count of published changes.
    const quint64 before = service->generation();
    runTask(service->initialize());
    // Lets queued events run before the checks below, which would pass too early if a signal or
    // request were still pending.
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    EXPECT_FALSE(service->authenticated());
    EXPECT_FALSE(service->currentUser().has_value());
    EXPECT_GT(service->generation(), before);
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_TRUE(authenticatedSeen.empty()) << "an unchanged value notifies nobody";
    EXPECT_TRUE(usersSeen.isEmpty());
    EXPECT_FALSE(service->isPlatformAdmin());
}

TEST_F(LoginServiceTest, InitializeRestoresTheSessionAndLoadsUserAndDictionaries)
{
    // The access token has expired but the refresh token still works. That is why the first
    // request is the renewal, followed by the user and then the dictionaries.
    storePair(sim.signInExpired());
    runTask(service->initialize());
    EXPECT_EQ(sentRequests(),
        (QStringList {QStringLiteral("POST /api/auth/token"), QStringLiteral("GET ") + kUserPath,
            QStringLiteral("POST /api/entitiesQuery/find")}));
    EXPECT_TRUE(service->authenticated());
    EXPECT_EQ(service->currentUser()->email, QStringLiteral("operator@example.com"));
    EXPECT_TRUE(service->isPlatformAdmin());
    EXPECT_EQ(authenticatedSeen, std::vector<bool> {true});
    EXPECT_EQ(usersSeen, QStringList {QStringLiteral("operator@example.com")});

    const Json query = sim.requests().back().json();
    // The query is compared as text, so the order of its keys is part of the check.
    EXPECT_EQ(dumpJson(query["entityFilter"]), R"({"type":"assetType","assetNameFilter":"","assetTypes":["SysDict"]})");
    EXPECT_EQ(query["pageLink"]["pageSize"], 100);
    EXPECT_EQ(dumpJson(query["latestValues"]),
        R"([{"type":"ATTRIBUTE","key":"dictCode"},{"type":"ATTRIBUTE","key":"dictOptions"}])");
    const SysDictionaries& dictionaries = service->dictionaries();
    ASSERT_EQ(dictionaries.size(), 2u);
    EXPECT_EQ(dictionaries.at(QStringLiteral("alarm-level")).size(), 2);
    const SysDictOption& metric = dictionaries.at(QStringLiteral("monitoring-metric")).at(0);
    EXPECT_EQ(metric.code, QStringLiteral("displacementX"));
    EXPECT_EQ(metric.metadata->deviceTypes, QStringList {QStringLiteral("M4R")});
    // Two dictionaries arrive but one notification is sent, since they are published together.
    EXPECT_EQ(dictionaryChanges, 1);
    EXPECT_TRUE(logged(QStringLiteral("SysDicts loaded: alarm-level, monitoring-metric")));

    // The user-loaded step that follows the renewal changes nothing.
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    EXPECT_EQ(authenticatedSeen, std::vector<bool> {true});
    const std::optional<User> held = service->currentUser();
    // Without the argument a loaded user is returned as it is, while passing true forces a new
    // request. The request count stays at one.
    EXPECT_EQ(runTask(service->syncCurrentUser()), held);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("GET"), kUserPath).size(), 1u) << "a loaded user is not fetched again";
    EXPECT_EQ(service->currentUser(), held) << "handing the loaded user out leaves it loaded";
    EXPECT_TRUE(service->isPlatformAdmin());
}

TEST_F(LoginServiceTest, AStoredSessionThatThePlatformNoLongerAcceptsSignsOutAndSaysSo)
{
    // The platform came back with new signing keys: the stored pair still looks valid here.
    storePair(sim.signIn());
    // Must come after the pair is issued. The access token has not expired, so the service first
    // reports being signed in and finds out only when the platform refuses it.
    sim.renewSigningKey();
    int ended = 0;
    // Serves as the connection's context object. It is declared after the counter and so destroyed
    // before it, which ends the connection while the captured variable still exists.
    QObject scope;
    QObject::connect(service.get(), &TbClientService::sessionEnded, &scope, [&] {
        ++ended;
        EXPECT_FALSE(service->authenticated()) << "signed out before it is said";
    });
    runTask(service->initialize());
    ASSERT_TRUE(testsupport::waitUntil([&] { return ended > 0; }));
    EXPECT_FALSE(service->authenticated());
    EXPECT_FALSE(service->currentUser().has_value());
    EXPECT_EQ(authenticatedSeen, (std::vector<bool> {true, false}));
    EXPECT_TRUE(secrets->contents().isEmpty());
    // One renewal is tried and refused; a second request here would mean the service keeps
    // retrying with a pair the platform rejects.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/auth/token")).size(), 1u);
    // Gives a second sessionEnded signal time to arrive before the count is checked.
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    EXPECT_EQ(ended, 1);
}

TEST_F(LoginServiceTest, ConcurrentLoadsShareOneRequestAndASignOutDropsALoadInFlight)
{
    const auto pair = sim.signIn();
    runTask(service->loginFromToken(pair.token, pair.refreshToken));
    // Signing in already fetched the user once, so the record is cleared to count only the shared
    // load.
    sim.clearRequests();

    sim.delayNext(QStringLiteral("GET"), kUserPath, 200);
    const auto users = runTask(twoLoads(service.get()));
    EXPECT_EQ(sim.requestsTo(QStringLiteral("GET"), kUserPath).size(), 1u);
    ASSERT_TRUE(users[0] && users[1]);
    EXPECT_EQ(users[0]->email, users[1]->email);

    sim.delayNext(QStringLiteral("GET"), kUserPath, 300);
    const std::optional<User> dropped = runTask(loadThenLogout(service.get()));
    // The caller of the overtaken load gets an empty result and not the user the platform still
    // sent.
    EXPECT_FALSE(dropped.has_value()) << "a load started before the sign-out publishes nothing";
    testsupport::spinEventLoop(std::chrono::milliseconds(400));
    EXPECT_FALSE(service->currentUser().has_value());
    EXPECT_FALSE(service->authenticated());
    // The operator appears once although the user was loaded twice, because the shared reload
    // returned an equal user.
    EXPECT_EQ(usersSeen, (QStringList {QStringLiteral("operator@example.com"), QStringLiteral("none")}));
    EXPECT_EQ(authenticatedSeen, (std::vector<bool> {true, false}));
    EXPECT_TRUE(secrets->contents().isEmpty());
}

TEST_F(LoginServiceTest, SingleSignOnExchangeAndItsErrorTexts)
{
    const QString code = sim.issueSsoCode();
    const AuthUser user = runTask(service->loginFromSsoCode(code, kRedirect));
    EXPECT_EQ(user.email, QStringLiteral("operator@example.com"));
    EXPECT_TRUE(service->authenticated());
    EXPECT_TRUE(service->currentUser().has_value());
    EXPECT_EQ(service->dictionaries().size(), 2u) << "the dictionaries follow every sign-in";
    const auto exchange = sim.requestsTo(QStringLiteral("POST"), kCallback);
    ASSERT_EQ(exchange.size(), 1u);
    // The body is compared byte for byte, which fixes the field names and their order as well as
    // the values.
    EXPECT_EQ(exchange[0].body, R"({"code":")" + code.toUtf8() + R"(","redirectUri":"wyclient://sso"})");
    EXPECT_EQ(exchange[0].header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_FALSE(exchange[0].hasHeader("X-Authorization")) << "the sign-on calls carry no token";

    const auto valid = sim.signIn();
    const auto expired = sim.signInExpired();
    Json accessOnly = Json::object();
    accessOnly["accessToken"] = valid.token.toStdString();
    // This reply has no "token" field and has blanks around the refresh token, and the exchange
    // must still succeed.
    accessOnly["refreshToken"] = (QStringLiteral(" ") + valid.refreshToken + QStringLiteral(" ")).toStdString();
    sim.failNext(QStringLiteral("POST"), kCallback, SimResponse::json(accessOnly));
    runTask(service->loginFromSsoCode(QStringLiteral("code"), kRedirect));
    EXPECT_EQ(secrets->contents().value(QStringLiteral("tb_client.jwt_token")), valid.token)
        << "\"accessToken\" stands in for a missing \"token\"";

    // A refresh token made of blanks counts as missing, so a valid access token alone does not
    // sign in.
    Json blankRefresh = Json::object();
    blankRefresh["token"] = valid.token.toStdString();
    blankRefresh["refreshToken"] = "  ";
    // Both tokens are present and well formed, but the access token has expired. The exchange
    // itself works and the check of the local session then fails.
    Json stale = Json::object();
    stale["token"] = expired.token.toStdString();
    stale["refreshToken"] = expired.refreshToken.toStdString();
    // The failure text is the first usable one the reply offers, trimmed: " bad code " becomes
    // "bad code", and a null "message" gives way to "error". A blank message or a body that is no
    // object falls back to the fixed text. A successful status whose body is not an object is
    // reported as a format error instead.
    const struct {
        SimResponse reply;
        QString text;
    } cases[] = {
        {SimResponse::json(blankRefresh), QStringLiteral("SSO 登录响应缺少 token")},
        {SimResponse::json(Json::parse(R"({"msg": " bad code "})"), 400), QStringLiteral("bad code")},
        {SimResponse::json(Json::parse(R"({"message": null, "error": "invalid_grant"})"), 401),
            QStringLiteral("invalid_grant")},
        {SimResponse::json(Json::parse(R"({"message": " "})"), 500), QStringLiteral("SSO 请求失败")},
        {SimResponse::raw(400, "Bad Request"), QStringLiteral("SSO 请求失败")},
        {SimResponse::raw(502, "Bad Gateway", "[\"down\"]"), QStringLiteral("SSO 请求失败")},
        {SimResponse::raw(200, "OK", "[1]"), QStringLiteral("SSO 响应格式错误")},
        {SimResponse::raw(200, "OK"), QStringLiteral("SSO 响应格式错误")},
        {SimResponse::json(stale), QStringLiteral("SSO 登录成功，但本地会话无效")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ssoFailure(c.reply), c.text);
    }
    // The exchange with "accessToken" had left the service signed in, so this also shows that the
    // session was ended by the failures, the last of which is the expired pair.
    EXPECT_FALSE(service->authenticated()) << "an expired exchanged token leaves the service signed out";

    // The byte 0xFF never occurs in valid UTF-8, so the body cannot be read as JSON text.
    EXPECT_NE(ssoFailure(SimResponse::raw(200, "OK", "{\"token\": \"\xff\"}")), QString()) << "malformed UTF-8 fails";
    Json undecodable = Json::object();
    // Two parts cannot be a JWT, which has three. The text then comes from decoding the token and
    // not from the sign-on step, hence the check that it does not start with "SSO".
    undecodable["token"] = "not.a-token";
    undecodable["refreshToken"] = valid.refreshToken.toStdString();
    const QString decodeFailure = ssoFailure(SimResponse::json(undecodable));
    EXPECT_FALSE(decodeFailure.startsWith(QStringLiteral("SSO"))) << decodeFailure.toStdString();
    EXPECT_TRUE(secrets->contents().isEmpty()) << "the pair is cleared";
}

TEST_F(LoginServiceTest, SignOnSettings)
{
    EXPECT_EQ(runTask(service->getSsoLoginConfig()),
        (SsoLoginConfig {sim.baseUrl() + QStringLiteral("/sso/authorize"), QStringLiteral("wyclient")}));
    EXPECT_FALSE(sim.requests().back().hasHeader("X-Authorization"));
    // A client id of blanks counts as missing, even though the address is present.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/auth/sso-config"),
        SimResponse::json(Json::parse(R"({"authUrl": "https://idp/auth", "clientId": "  "})")));
    EXPECT_EQ(expectFailure(service->getSsoLoginConfig()).message, QStringLiteral("SSO 配置缺少 authUrl 或 clientId"));
}

TEST_F(LoginServiceTest, DisplayNameAndAdministrator)
{
    // A reference into the simulator's store: each edit below is served by the next forced load.
    Json& record = sim.store().users()[0];
    const auto pair = sim.signIn();
    runTask(service->loginFromToken(pair.token, pair.refreshToken));

    // The role is recognised in spite of the blanks around it and its capital letters.
    record["roles"] = Json::parse(R"(["viewer", " NOP-Admin "])");
    runTask(service->syncCurrentUser(true));
    EXPECT_TRUE(service->isPlatformAdmin());
    // A longer name that merely resembles an administrator role must not grant the rights.
    record["roles"] = Json::parse(R"(["qor-platform-administrator"])");
    runTask(service->syncCurrentUser(true));
    EXPECT_FALSE(service->isPlatformAdmin());

    // The name is taken from the first of these that is not blank: displayName, userName, first
    // and last name, email. The flag only matters for the third: " Ann " and "Lee" give "Ann Lee",
    // or "Lee Ann" with the last name first. A missing first name leaves no stray blank.
    const struct {
        const char* patch;
        QString name;
        QString lastFirst;
    } cases[] = {
        {R"({"displayName": " Olga O. "})", QStringLiteral("Olga O."), QStringLiteral("Olga O.")},
        {R"({"displayName": " ", "userName": "op"})", QStringLiteral("op"), QStringLiteral("op")},
        {R"({"displayName": "", "userName": "", "firstName": " Ann ", "lastName": "Lee"})", QStringLiteral("Ann Lee"),
            QStringLiteral("Lee Ann")},
        {R"({"displayName": "", "userName": "", "firstName": null, "lastName": "Lee"})", QStringLiteral("Lee"),
            QStringLiteral("Lee")},
        {R"({"displayName": "", "userName": "", "firstName": "", "lastName": "", "email": " a@b.c "})",
            QStringLiteral("a@b.c"), QStringLiteral("a@b.c")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.patch);
        // update() merges the patch into the record, so fields set by earlier cases stay. That is
        // why later cases blank displayName and userName explicitly.
        record.update(Json::parse(c.patch));
        runTask(service->syncCurrentUser(true));
        EXPECT_EQ(service->getDisplayName(false), c.name);
        EXPECT_EQ(service->getDisplayName(true), c.lastFirst);
    }

    // Without a user the token's claims name the user.
    sim.failNext(QStringLiteral("GET"), kUserPath, SimResponse::platformError(500, QStringLiteral("down"), 2));
    // A forced load that fails gives an empty result and drops the user held before; the caller
    // gets no exception, only the log has the reason.
    EXPECT_FALSE(runTask(service->syncCurrentUser(true)).has_value());
    EXPECT_TRUE(logged(QStringLiteral("syncCurrentUser failed: ")));
    EXPECT_EQ(service->getDisplayName(false), QStringLiteral("Olga Operator"));
    EXPECT_FALSE(service->isPlatformAdmin());

    // Signing out removes the token as well, so there are no claims left to take a name from.
    runTask(service->logout());
    EXPECT_FALSE(service->getDisplayName(false).has_value());
}

TEST(SysDictOptionTest, OptionsAreReadLeniently)
{
    // One of the three entries survives. The second has no code and the third is no object, and
    // both are dropped without affecting the first, whose code is trimmed and whose "1" counts as
    // enabled.
    const QList<SysDictOption> three
        = SysDictOption::parseOptions(QStringLiteral(R"([{"code": " A ", "enabled": "1"}, {"enabled": true}, "x"])"));
    ASSERT_EQ(three.size(), 1);
    EXPECT_EQ(three[0].code, QStringLiteral("A"));
    EXPECT_TRUE(three[0].enabled);
    EXPECT_FALSE(three[0].metadata.has_value());

    // The number 7 is read as the code "7", and 2 counts as enabled while "yes" does not. Device
    // types are a comma-separated text: " M4R, ,J4R " gives two entries because the blank one is
    // dropped. An array in that place is ignored.
    const QList<SysDictOption> typed = SysDictOption::parseOptions(QStringLiteral(
        R"([{"code": 7, "enabled": 2, "metadata": {"unit": "mm", "deviceTypes": " M4R, ,J4R "}},
            {"code": "B", "enabled": "yes", "metadata": {"unit": "", "deviceTypes": ["M4R"]}}])"));
    ASSERT_EQ(typed.size(), 2);
    EXPECT_EQ(typed[0].code, QStringLiteral("7"));
    EXPECT_TRUE(typed[0].enabled);
    EXPECT_EQ(typed[0].metadata->deviceTypes, (QStringList {QStringLiteral("M4R"), QStringLiteral("J4R")}));
    EXPECT_FALSE(typed[1].enabled);
    EXPECT_FALSE(typed[1].metadata->deviceTypes.has_value());

    // Broken metadata is stricter than a missing code: the entry "A" would be valid alone but is
    // lost with its neighbour.
    EXPECT_TRUE(
        SysDictOption::parseOptions(QStringLiteral(R"([{"code": "A"}, {"code": "B", "metadata": {}}])")).isEmpty())
        << "metadata without a unit empties the dictionary";
    EXPECT_TRUE(SysDictOption::parseOptions(QStringLiteral(R"([{"code": "A", "metadata": "mm"}])")).isEmpty());
    EXPECT_TRUE(SysDictOption::parseOptions(QStringLiteral("not json")).isEmpty());
    EXPECT_TRUE(SysDictOption::parseOptions(QStringLiteral(R"({"code": "A"})")).isEmpty());
}

TEST_F(LoginServiceTest, DictionariesKeepOnlyTheTwoCodesAndSurviveAFailure)
{
    const auto pair = sim.signIn();
    runTask(service->loginFromToken(pair.token, pair.refreshToken));
    const SysDictionaries before = service->dictionaries();
    ASSERT_EQ(before.size(), 2u);
    // Changes the code of one stored dictionary to one the service does not keep, so a reload goes
    // from two dictionaries to one.
    sim.store().setAttribute(QStringLiteral("ASSET"), QStringLiteral("a3000000-0000-4000-8000-000000000001"),
        QStringLiteral("SERVER_SCOPE"), "dictCode", Json("colors"), 1);
    const SysDictionaries after = runTask(service->loadSysDictionaries());
    EXPECT_EQ(after.size(), 1u);
    EXPECT_EQ(after.count(QStringLiteral("colors")), 0u);

    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/entitiesQuery/find"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    // The caller sees the failure, while the service goes on offering the result of the last load
    // that worked.
    expectFailure(service->loadSysDictionaries());
    EXPECT_EQ(service->dictionaries(), after) << "a failed load keeps the dictionaries";
}
