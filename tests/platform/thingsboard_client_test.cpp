/*
 * Drives a ThingsboardClient against a simulated platform and checks the life of its token pair:
 * sign-in, renewal, replay after a 401, sign-out and restoring from the secret store. The tests
 * follow one pattern. The simulator is told how to answer, a client task is run to its end, and
 * then three things are compared: the requests the simulator recorded, the pair held by the
 * client, and the entries in the store. The recorded list is ordered, so an extra, missing or
 * misplaced request shows up. User-loaded callbacks and the session-ended signal are observed
 * through the event loop, which is why several tests spin it before they read a counter.
 */
#include "sim_client_fixture.h"

#include "core/log.h"
#include "platform/user_service.h"
#include "support/free_port.h"

#include <nlohmann/json.hpp>

#include <QTemporaryFile>

#include <unistd.h>

using namespace brenmor_client;
using platformsim::PlatformSim;
using platformsim::SimCall;
using platformsim::SimResponse;
using testsupport::runTask;

namespace {

// The expected request lists are built from these two paths: GET on the first is the ordinary call
// that needs a token, POST to the second is a renewal.
const QString kUser = QStringLiteral("/api/auth/user");
const QString kToken = QStringLiteral("/api/auth/token");

// Starts every request at once (tasks run eagerly), then waits for each; failures
// come back as ThingsboardErrors.
QCoro::Task<std::vector<std::optional<ThingsboardError>>> getAll(ThingsboardClient* client, QStringList paths)
{
    std::vector<QCoro::Task<HttpResponse>> tasks;
    for (const QString& path : paths) {
        tasks.push_back(client->get(path, defaultHttpOptions()));
    }
    std::vector<std::optional<ThingsboardError>> results;
    for (auto& task : tasks) {
        // The catch sits inside the loop so that one failed request does not leave the others
        // unawaited. Results keep the order of the paths, and an empty entry means success.
        // Exceptions of other types leave the coroutine.
        std::optional<ThingsboardError> error;
        try {
            co_await std::move(task);
        } catch (const ThingsboardError& e) {
            error = e;
        }
        results.push_back(error);
    }
    co_return results;
}

// Hands back the ThingsboardError the task threw. If the task succeeds, a non-fatal failure is
// recorded and an empty error returned, so the caller's remaining checks still run. Exceptions of
// other types pass through to the test.
ThingsboardError failureOf(QCoro::Task<HttpResponse> task)
{
    try {
        runTask(std::move(task), std::chrono::seconds(10));
    } catch (const ThingsboardError& e) {
        return e;
    }
    ADD_FAILURE() << "the request succeeded";
    return ThingsboardError();
}

// An object without the field gives an empty string instead of an exception, so a comparison with
// an issued token simply fails.
QString refreshTokenSent(const platformsim::SimRequest& r)
{
    return QString::fromStdString(r.json().value("refreshToken", std::string()));
}

} // namespace

// The path alone decides whether the token goes along. Being under /api/ is not enough to get it:
// the noauth and login paths are left out, while /r/ paths outside /api/ are included.
TEST_F(SimClientTest, TheTokenGoesOnlyToPathsThatNeedIt)
{
    for (const QString& path : {QStringLiteral("/api/noauth/ping"), QStringLiteral("/api/auth/login/x"),
             QStringLiteral("/api/custom/x"), QStringLiteral("/r/Op__call"), QStringLiteral("/other")}) {
        sim.endpoint(QStringLiteral("GET"), path, [](SimCall&) { return SimResponse::empty(200); });
    }
    const auto pair = signIn();
    const struct {
        QString path;
        bool carriesToken;
    } cases[] = {
        {QStringLiteral("/api/noauth/ping"), false},
        {QStringLiteral("/api/auth/login/x"), false},
        {QStringLiteral("/other"), false},
        {QStringLiteral("/api/custom/x"), true},
        {QStringLiteral("/r/Op__call"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Clearing the record for each case makes entry 0 the request of this case. The size check
        // has to be an ASSERT, because the next line indexes into the list.
        sim.clearRequests();
        runTask(client->get(c.path, defaultHttpOptions()));
        ASSERT_EQ(sim.requests().size(), 1u);
        const auto& sent = sim.requests()[0];
        EXPECT_EQ(sent.hasHeader("X-Authorization"), c.carriesToken);
        if (c.carriesToken) {
            EXPECT_EQ(sent.header("X-Authorization"), bearer(pair.token));
        }
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
    }
}

// The fixture's client has not signed in here. The /r/ path needs a token, so the client itself
// raises the error; with no reply behind it, neither an error code nor a status is set.
TEST_F(SimClientTest, WithoutATokenACallThatNeedsOneFailsBeforeAnythingIsSent)
{
    sim.endpoint(
        QStringLiteral("GET"), QStringLiteral("/api/noauth/ping"), [](SimCall&) { return SimResponse::empty(204); });
    const ThingsboardError error
        = failureOf(client->post(QStringLiteral("/r/NopAuthDept__findPage"), QByteArray("{}")));
    EXPECT_EQ(error.message, QStringLiteral("Unauthorized!"));
    EXPECT_FALSE(error.errorCode.has_value());
    EXPECT_FALSE(error.status.has_value());
    EXPECT_TRUE(sim.requests().empty());

    // Being signed out must not block paths that need no token. The list was empty until now, so
    // entry 0 is this ping.
    const HttpResponse open = runTask(client->get(QStringLiteral("/api/noauth/ping")));
    EXPECT_EQ(open.statusCode, 204);
    EXPECT_FALSE(sim.requests()[0].hasHeader("X-Authorization"));
}

TEST_F(SimClientTest, AnExpiredAccessTokenIsRenewedFirstThenTheCallGoesOutOnceWithTheNewToken)
{
    const auto old = signInExpired();
    ASSERT_FALSE(client->isJwtTokenValid());
    // Callbacks still queued from the sign-in have to run before the counter is read, or they
    // would be counted as caused by the renewal.
    testsupport::spinEventLoop();
    const int callbacksBefore = userLoadedCalls;

    const User user = runTask(client->getUserService().getUser());
    EXPECT_EQ(user.email, QStringLiteral("operator@example.com"));
    // The client sees the expiry before sending, so the renewal comes first and no GET is wasted
    // on a 401.
    EXPECT_EQ(sentRequests(), (QStringList {QStringLiteral("POST ") + kToken, QStringLiteral("GET ") + kUser}));
    // A renewal identifies itself by the refresh token in its body; the expired access token must
    // not travel in the header.
    EXPECT_EQ(refreshTokenSent(sim.requests()[0]), old.refreshToken);
    EXPECT_FALSE(sim.requests()[0].hasHeader("X-Authorization"));
    const QByteArray used = sim.requests()[1].header("X-Authorization");
    EXPECT_NE(used, bearer(old.token));
    EXPECT_EQ(used, bearer(*client->jwtToken()));
    EXPECT_TRUE(client->isJwtTokenValid());
    // The store has to follow the pair in memory. Both entries are replaced, since a renewal also
    // issues a new refresh token.
    EXPECT_EQ(secrets->contents().value(QStringLiteral("tb_client.jwt_token")), *client->jwtToken());
    EXPECT_EQ(secrets->contents().value(QStringLiteral("tb_client.refresh_token")), sim.issuedRefreshTokens().last());
    testsupport::spinEventLoop();
    EXPECT_EQ(userLoadedCalls, callbacksBefore) << "a renewal by the token stages tells nobody";
}

// Here the token still looks valid to the client, and only the reply says it has expired. The GET
// is therefore sent twice, first with the old token and then with the renewed one.
TEST_F(SimClientTest, A401WithCode11IsRenewedAndReplayedExactlyOnce)
{
    const auto old = signIn();
    sim.failNext(QStringLiteral("GET"), kUser, PlatformSim::unauthorized(11));
    runTask(client->getUserService().getUser());
    EXPECT_EQ(sentRequests(),
        (QStringList {
            QStringLiteral("GET ") + kUser, QStringLiteral("POST ") + kToken, QStringLiteral("GET ") + kUser}));
    EXPECT_EQ(sim.requests()[0].header("X-Authorization"), bearer(old.token));
    EXPECT_EQ(sim.requests()[2].header("X-Authorization"), bearer(*client->jwtToken()));
    EXPECT_NE(*client->jwtToken(), old.token);
}

TEST_F(SimClientTest, AFailingReplayIsFinalAndLeavesTheErrorStageFree)
{
    signIn();
    // The count of 2 makes the first try and its replay both fail. A client that replayed without
    // limit would get through on a third GET, which the expected list rules out.
    sim.failNext(QStringLiteral("GET"), kUser, PlatformSim::unauthorized(11), 2);
    const ThingsboardError error = failureOf(client->get(kUser, defaultHttpOptions()));
    EXPECT_EQ(error.errorCode, ThingsBoardErrorCode::jwtTokenExpired);
    EXPECT_EQ(error.status, 401);
    EXPECT_EQ(error.message, QStringLiteral("Token has expired"));
    EXPECT_EQ(sentRequests(),
        (QStringList {
            QStringLiteral("GET ") + kUser, QStringLiteral("POST ") + kToken, QStringLiteral("GET ") + kUser}));
    // Later requests pass the error stage as before.
    sim.failNext(QStringLiteral("GET"), kUser, PlatformSim::unauthorized(11));
    // If the failed replay still held the error stage, this call would wait for it, so the limit
    // is kept short.
    EXPECT_NO_THROW(runTask(client->get(kUser, defaultHttpOptions()), std::chrono::seconds(5)));
}

// Code 10 does not name an expired token, yet a 401 to a call that carried the token is treated
// like code 11: one renewal, one replay.
TEST_F(SimClientTest, A401ToACallThatCarriedTheTokenIsRenewedOnceAndAFailingReplayIsFinal)
{
    const auto old = signIn();
    int ended = 0;
    // Serves as the context of the connection. It is declared after the counter and so destroyed
    // before it, which cuts the connection while the captured reference is still valid.
    QObject scope;
    QObject::connect(client.get(), &ThingsboardClient::sessionEnded, &scope, [&ended] { ++ended; });
    sim.failNext(QStringLiteral("GET"), kUser, PlatformSim::unauthorized(10));
    runTask(client->getUserService().getUser());
    EXPECT_EQ(sentRequests(),
        (QStringList {
            QStringLiteral("GET ") + kUser, QStringLiteral("POST ") + kToken, QStringLiteral("GET ") + kUser}));
    EXPECT_NE(*client->jwtToken(), old.token);

    // Refused again with the renewed token: the caller gets the refusal, the pair stays.
    sim.clearRequests();
    const QString renewed = *client->jwtToken();
    sim.failNext(QStringLiteral("GET"), kUser, PlatformSim::unauthorized(10), 2);
    const ThingsboardError error = failureOf(client->get(kUser, defaultHttpOptions()));
    EXPECT_EQ(error.errorCode, ThingsBoardErrorCode::authentication);
    EXPECT_EQ(error.status, 401);
    EXPECT_EQ(error.message, QStringLiteral("Authentication failed"));
    EXPECT_EQ(sentRequests(),
        (QStringList {
            QStringLiteral("GET ") + kUser, QStringLiteral("POST ") + kToken, QStringLiteral("GET ") + kUser}));
    // Only a refused renewal drops the pair. Here the renewal succeeded and the replayed call was
    // refused, so the client stays signed in.
    EXPECT_TRUE(client->jwtToken().has_value());

    // A 401 to a call that carries no token (a sign-in) is the caller's answer.
    sim.clearRequests();
    const QString login = QStringLiteral("/api/auth/login");
    sim.endpoint(QStringLiteral("POST"), login, [](SimCall&) { return PlatformSim::unauthorized(10); });
    EXPECT_EQ(failureOf(client->post(login, QByteArray("{}"))).status, 401);
    EXPECT_EQ(sentRequests(), QStringList {QStringLiteral("POST ") + login});
    // Lets a queued signal arrive before the counter is checked; the zero covers all three parts
    // of this test.
    testsupport::spinEventLoop();
    EXPECT_EQ(ended, 0);
}

TEST_F(SimClientTest, NewSigningKeysOfThePlatformEndTheSessionOnceTheRenewalIsRefused)
{
    signIn();
    int ended = 0;
    QObject scope;
    QObject::connect(client.get(), &ThingsboardClient::sessionEnded, &scope, [&ended] { ++ended; });
    // This must follow the sign-in, so that both tokens carry the old signature. The GET is then
    // refused, the renewal with the old refresh token is refused too, and no replay follows.
    sim.renewSigningKey();
    const int callbacksBefore = userLoadedCalls;
    const ThingsboardError error = failureOf(client->get(kUser, defaultHttpOptions()));
    EXPECT_EQ(error.status, 401);
    EXPECT_EQ(sentRequests(), (QStringList {QStringLiteral("GET ") + kUser, QStringLiteral("POST ") + kToken}));
    EXPECT_FALSE(client->jwtToken().has_value());
    EXPECT_TRUE(secrets->contents().isEmpty());
    // The signal may arrive only through the event loop, hence the wait. The user-loaded counter
    // is compared afterwards, when that step must already have run.
    ASSERT_TRUE(testsupport::waitUntil([&] { return ended == 1; }));
    EXPECT_GT(userLoadedCalls, callbacksBefore) << "the user-loaded step ran before";

    // Ending it oneself announces nothing.
    signIn();
    runTask(client->logout());
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    EXPECT_EQ(ended, 1);
}

TEST_F(SimClientTest, ConcurrentExpiredCallsRenewOneAfterAnotherEachWithTheLatestRefreshToken)
{
    signInExpired();
    const auto results = runTask(getAll(client.get(), {kUser, kUser, kUser}));
    for (const auto& error : results) {
        // The streamed text is evaluated only when the check fails, so an empty optional is not
        // dereferenced.
        EXPECT_FALSE(error.has_value()) << error->toString().toStdString();
    }
    // Each call makes its own renewal followed by its GET, even though an earlier call has already
    // brought a valid token. Renewals running side by side would put two POSTs next to each other
    // and break the pattern.
    const QStringList pairStep {QStringLiteral("POST ") + kToken, QStringLiteral("GET ") + kUser};
    EXPECT_EQ(sentRequests(), pairStep + pairStep + pairStep) << "renewals never overlap";
    const QStringList issued = sim.issuedRefreshTokens(); // the signed-in pair's first, then one per renewal
    // One token from the sign-in plus three renewals makes 4. Renewal 0 sends issued[0] and
    // receives issued[1], which renewal 1 then sends. The last one, issued[3], stays unused.
    ASSERT_EQ(issued.size(), 4);
    const auto renewals = sim.requestsTo(QStringLiteral("POST"), kToken);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(refreshTokenSent(renewals[i]), issued[i]);
    }
}

// The waiting GET is never sent: the caller receives the platform's refusal of the renewal as its
// own error, and the pair is gone from memory and store.
TEST_F(SimClientTest, ARefusedRenewalSignsOutAndFailsTheCallWithTheRefusal)
{
    signInExpired();
    sim.refuseRefresh();
    testsupport::spinEventLoop();
    const int callbacksBefore = userLoadedCalls;
    const ThingsboardError error = failureOf(client->get(kUser, defaultHttpOptions()));
    EXPECT_EQ(error.message, QStringLiteral("Invalid refresh token"));
    EXPECT_EQ(error.errorCode, ThingsBoardErrorCode::authentication);
    EXPECT_EQ(sentRequests(), QStringList {QStringLiteral("POST ") + kToken});
    EXPECT_FALSE(client->jwtToken().has_value());
    EXPECT_FALSE(client->authUser().has_value());
    EXPECT_TRUE(secrets->contents().isEmpty());
    EXPECT_TRUE(testsupport::waitUntil([&] { return userLoadedCalls > callbacksBefore; }));
}

// A 401 with code 11 normally starts a renewal. When the renewal itself gets that answer, starting
// another would make it wait for its own end, so the list must hold a single POST.
TEST_F(SimClientTest, ARenewalRefusedWith401Code11FailsWithoutWaitingOnItself)
{
    signInExpired();
    sim.failNext(QStringLiteral("POST"), kToken, PlatformSim::unauthorized(11));
    const ThingsboardError error = failureOf(client->get(kUser, defaultHttpOptions()));
    EXPECT_EQ(error.errorCode, ThingsBoardErrorCode::jwtTokenExpired);
    EXPECT_EQ(sentRequests(), QStringList {QStringLiteral("POST ") + kToken});
}

TEST_F(SimClientTest, AnExpiredRefreshTokenEndsTheSessionWithoutARequest)
{
    // Both tokens get an expiry ten seconds in the past. The client reads it from the refresh
    // token itself, so it can give up without asking the platform, and it reports the same code as
    // an expired token in a reply.
    const qint64 past = platformsim::SimTokens::nowSeconds() - 10;
    Json claims = sim.accessClaims(QString(), past);
    runTask(client->setUserFromJwtToken(sim.mintToken(claims), sim.mintToken(claims)));
    const ThingsboardError error = failureOf(client->get(kUser, defaultHttpOptions()));
    EXPECT_EQ(error.message, QStringLiteral("Session expired!"));
    EXPECT_EQ(error.errorCode, ThingsBoardErrorCode::jwtTokenExpired);
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_FALSE(client->jwtToken().has_value());
}

TEST_F(SimClientTest, TokenRepliesAreReadStrictlyAndMirroredInTheStore)
{
    signInExpired();
    // Expires 600 seconds ahead, so the GET that follows the renewal goes out with it instead of
    // starting another one.
    const QString fresh = sim.mintToken(sim.accessClaims(QString(), platformsim::SimTokens::nowSeconds() + 600));
    Json reply = Json::object();
    reply["token"] = fresh.toStdString();
    // failNext serves whatever reply it is given; here that is a successful renewal lacking the
    // refresh token.
    sim.failNext(QStringLiteral("POST"), kToken, SimResponse::json(reply));
    runTask(client->get(kUser, defaultHttpOptions()));
    EXPECT_EQ(secrets->contents().value(QStringLiteral("tb_client.jwt_token")), fresh);
    EXPECT_FALSE(secrets->contents().contains(QStringLiteral("tb_client.refresh_token")))
        << "a reply without a refresh token deletes the stored one";

    // A reply whose scope names no authority fails the renewal and clears the pair.
    signInExpired();
    // The object still holds the valid token from above and now gets a refresh token as well,
    // which leaves the scope as the only reason to fail.
    reply["refreshToken"] = fresh.toStdString();
    reply["scope"] = "OPERATOR";
    sim.failNext(QStringLiteral("POST"), kToken, SimResponse::json(reply));
    EXPECT_EQ(failureOf(client->get(kUser, defaultHttpOptions())).errorCode, ThingsBoardErrorCode::general);
    EXPECT_TRUE(secrets->contents().isEmpty());
}

// Plays several program starts over one shared store. Each later start builds a new client, so
// whatever it knows can only come from the stored entries.
TEST_F(SimClientTest, InitRestoresTheStoredSession)
{
    // Nothing stored: signed out, no request, one callback.
    runTask(client->init());
    EXPECT_FALSE(client->jwtToken().has_value());
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_TRUE(testsupport::waitUntil([&] { return userLoadedCalls == 1; }));

    // A valid stored pair is installed without a request.
    const auto pair = sim.signIn();
    secrets->setContents({{QStringLiteral("tb_client.jwt_token"), pair.token},
        {QStringLiteral("tb_client.refresh_token"), pair.refreshToken}});
    auto restored = makeClient(sim.baseUrl());
    runTask(restored->init());
    EXPECT_EQ(restored->jwtToken(), pair.token);
    EXPECT_EQ(restored->authUser()->authority, Authority::TENANT_ADMIN);
    EXPECT_TRUE(sim.requests().empty());

    // An expired access token is renewed with the stored refresh token.
    const auto expired = sim.signInExpired();
    secrets->setContents({{QStringLiteral("tb_client.jwt_token"), expired.token},
        {QStringLiteral("tb_client.refresh_token"), expired.refreshToken}});
    auto renewed = makeClient(sim.baseUrl());
    runTask(renewed->init());
    EXPECT_TRUE(renewed->isJwtTokenValid());
    EXPECT_EQ(sentRequests(), QStringList {QStringLiteral("POST ") + kToken});

    // A stored pair that does not decode reads as absent and is cleared.
    sim.clearRequests();
    secrets->setContents({{QStringLiteral("tb_client.jwt_token"), QStringLiteral("garbage")},
        {QStringLiteral("tb_client.refresh_token"), QStringLiteral("also.garbage")}});
    auto broken = makeClient(sim.baseUrl());
    runTask(broken->init());
    EXPECT_FALSE(broken->jwtToken().has_value());
    EXPECT_TRUE(secrets->contents().isEmpty());
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(SimClientTest, WithoutAWorkingKeychainTheClientRunsSignedOutAndSaysWhy)
{
    // The store has to fail before init reads it. The read error must not escape from init; it
    // ends in an error entry in the log, which was emptied first so that older entries cannot
    // match.
    secrets->setAvailable(false);
    AppLog::clearLogs();
    EXPECT_NO_THROW(runTask(client->init()));
    EXPECT_FALSE(client->jwtToken().has_value());
    bool logged = false;
    for (const LogMessage& m : AppLog::historyLogs()) {
        logged = logged || (m.level == LogLevel::error && m.message.contains(QStringLiteral("Token storage read")));
    }
    EXPECT_TRUE(logged);
}

// A sign-in whose tokens cannot be saved stays signed in for this run only: the
// tokens live in memory, nothing is written anywhere and the failure is logged.
TEST_F(SimClientTest, ASignInWhoseTokensCannotBeSavedLastsThisRunOnly)
{
    secrets->setAvailable(false);
    AppLog::clearLogs();
    const auto pair = signIn();
    EXPECT_EQ(client->jwtToken(), std::optional<QString>(pair.token));
    EXPECT_TRUE(secrets->contents().isEmpty());
    bool logged = false;
    for (const LogMessage& m : AppLog::historyLogs()) {
        // The entry has to report the failed write without quoting the access token that could not
        // be saved.
        logged = logged
            || (m.level == LogLevel::error && m.message.startsWith(QStringLiteral("Token storage write"))
                && !m.message.contains(pair.token));
    }
    EXPECT_TRUE(logged);

    // With the store readable again, the next client is signed out because nothing was saved, not
    // because its read failed.
    secrets->setAvailable(true);
    auto nextRun = makeClient(sim.baseUrl());
    runTask(nextRun->init());
    EXPECT_FALSE(nextRun->jwtToken().has_value());
}

TEST_F(SimClientTest, LogoutTellsThePlatformWaitsASecondAndSignsOut)
{
    const auto pair = signIn();
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    runTask(client->logout());
    // Only the lower bound is checked, as the second is a minimum and a slow machine may take
    // longer.
    EXPECT_GE(QDateTime::currentMSecsSinceEpoch() - started, 1000);
    EXPECT_FALSE(client->jwtToken().has_value());
    EXPECT_TRUE(secrets->contents().isEmpty());
    const auto sent = sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/auth/logout"));
    ASSERT_EQ(sent.size(), 1u);
    // The logout request still carries the old token, so the pair may be dropped only after the
    // request has been built.
    EXPECT_EQ(sent[0].header("X-Authorization"), bearer(pair.token));

    // An unreachable platform changes nothing.
    auto offline = makeClient(QStringLiteral("http://127.0.0.1:%1").arg(testsupport::freeLoopbackPort()));
    // The pair is installed without reaching any server, so the logout below is the first thing
    // that meets the closed port.
    runTask(offline->setUserFromJwtToken(pair.token, pair.refreshToken));
    EXPECT_NO_THROW(runTask(offline->logout()));
    EXPECT_FALSE(offline->jwtToken().has_value());
}

TEST_F(SimClientTest, ARenewalStillRunningAtLogoutDoesNotSignBackIn)
{
    signInExpired();
    // The renewal's reply is held back for 1500 ms while logout takes about 1000 ms, so the new
    // pair arrives some 500 ms after the sign-out. It must be thrown away, and the waiting call
    // fails.
    sim.delayNext(QStringLiteral("POST"), kToken, 1500);
    // Tasks start eagerly, so the renewal is already under way when logout begins.
    auto pending = client->get(kUser, defaultHttpOptions());
    runTask(client->logout());
    EXPECT_EQ(failureOf(std::move(pending)).message, QStringLiteral("Session expired!"));
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_FALSE(client->jwtToken().has_value());
    EXPECT_TRUE(secrets->contents().isEmpty());
}

TEST_F(SimClientTest, PasswordChangeSendsTheOperationCallAndChecksItsReply)
{
    // The simulator needs a known password to compare with before the first change is sent.
    sim.store().nop()["passwords"] = Json::parse(R"({"operator@example.com": "old-pw"})");
    signIn();
    runTask(client->changePassword(QStringLiteral("old-pw"), QStringLiteral("new-pw")));
    const auto sent = sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/r/NopAuthUser__qor_changeMyPassword"));
    ASSERT_EQ(sent.size(), 1u);
    // Compared as raw text, so the order of the keys and the absence of spaces count too.
    EXPECT_EQ(sent[0].body, R"({"data":{"oldPassword":"old-pw","newPassword":"new-pw"}})");

    try {
        // The first call has already replaced old-pw, so offering it again is refused. The
        // platform's message, status and cause must all reach the caller.
        runTask(client->changePassword(QStringLiteral("old-pw"), QStringLiteral("newer-pw")));
        ADD_FAILURE() << "a refused change passed";
    } catch (const ThingsboardError& e) {
        EXPECT_EQ(e.message, QStringLiteral("Old password is wrong"));
        EXPECT_EQ(e.status, 400);
        EXPECT_EQ(*e.cause, Json("nop.err.auth.wrong-password"));
    }
}

TEST_F(SimClientTest, RepliesAreNotFollowedElsewhere)
{
    // Answers with a redirect to another path. Following it would add a second request to the
    // record; instead the 302 itself comes back as an error.
    sim.endpoint(QStringLiteral("GET"), QStringLiteral("/api/moved"), [](SimCall&) {
        SimResponse r = SimResponse::empty(302);
        r.headers.append(qMakePair(QByteArray("Location"), QByteArray("/api/noauth/landing")));
        return r;
    });
    signIn();
    const ThingsboardError error = failureOf(client->get(QStringLiteral("/api/moved")));
    EXPECT_EQ(error.status, 302);
    EXPECT_EQ(sentRequests(), QStringList {QStringLiteral("GET /api/moved")});
}

TEST_F(SimClientTest, EveryRequestHasATimeOut)
{
    // Replaces the fixture's client before the sign-in. The reply is delayed by 3000 ms, ten times
    // the 300 ms allowed, and the message names the limit that ran out.
    client = makeClient(sim.baseUrl(), HttpTimeouts {std::chrono::seconds(15), std::chrono::milliseconds(300)});
    signIn();
    sim.delayNext(QStringLiteral("GET"), kUser, 3000);
    const ThingsboardError error = failureOf(client->get(kUser, defaultHttpOptions()));
    EXPECT_EQ(error.message, QStringLiteral("Request timed out after 300 ms"));
    EXPECT_EQ(error.errorCode, ThingsBoardErrorCode::general);
}

TEST_F(SimClientTest, NoTokenTextReachesTheLogTheConsoleOrAnError)
{
    AppLog::clearLogs();
    QTemporaryFile console;
    ASSERT_TRUE(console.open());
    // Text buffered so far must leave before the descriptor is swapped, or it would end up in the
    // captured file. The swap is done on the descriptor, so everything written to standard output
    // is caught, whichever function writes it.
    std::fflush(stdout);
    const int savedStdout = dup(fileno(stdout));
    dup2(console.handle(), fileno(stdout));

    QStringList errors;
    // Whether a call succeeds does not matter here. The calls below lead through renewal, failed
    // replay, refused refresh, undecodable tokens and a failing store, and each error they raise
    // is kept in both its text forms.
    const auto collect = [&errors](QCoro::Task<HttpResponse> task) {
        try {
            runTask(std::move(task), std::chrono::seconds(10));
        } catch (const ThingsboardError& e) {
            errors << e.toString() << QString::fromUtf8(e.what());
        }
    };
    signInExpired();
    collect(client->get(kUser, defaultHttpOptions()));
    sim.failNext(QStringLiteral("GET"), kUser, PlatformSim::unauthorized(11), 2);
    collect(client->get(kUser, defaultHttpOptions()));
    sim.refuseRefresh(1);
    runTask(client->setUserFromJwtToken(sim.signInExpired().token, sim.signIn().refreshToken));
    collect(client->get(kUser, defaultHttpOptions()));
    try {
        runTask(client->setUserFromJwtToken(QStringLiteral("not.a-token.at-all"), std::nullopt));
    } catch (const std::exception&) {
    }
    secrets->setContents({{QStringLiteral("tb_client.jwt_token"), QStringLiteral("garbage")}});
    runTask(makeClient(sim.baseUrl())->init());
    secrets->setAvailable(false);
    signIn();
    collect(client->get(kUser, defaultHttpOptions()));
    runTask(client->logout());
    testsupport::spinEventLoop();

    // Flushing has to come before the descriptor is restored; otherwise buffered output would go
    // to the real console and escape the search.
    std::fflush(stdout);
    dup2(savedStdout, fileno(stdout));
    close(savedStdout);
    // The duplicated descriptor shares its file position with this object, so after the writes it
    // stands at the end.
    console.seek(0);
    const QString consoleText = QString::fromUtf8(console.readAll());

    // Gathers the refresh tokens issued and the access tokens seen in request headers; mid(7) cuts
    // off the seven characters of the "Bearer " prefix.
    QStringList tokens = sim.issuedRefreshTokens();
    for (const auto& r : sim.requests()) {
        const QByteArray header = r.header("X-Authorization");
        if (header.startsWith("Bearer ")) {
            tokens << QString::fromLatin1(header.mid(7));
        }
    }
    // Without a minimum number of tokens the search below could pass by having nothing to look
    // for.
    ASSERT_GE(tokens.size(), 6);
    QStringList texts = errors;
    for (const LogMessage& m : AppLog::historyLogs()) {
        texts << m.message;
    }
    texts << consoleText;
    // Proves that the capture worked: this line is known to be printed, so a missing one means the
    // console text cannot be relied on.
    EXPECT_TRUE(consoleText.contains(QStringLiteral("ThingsboardClient._isTokenValid:")));
    for (const QString& text : texts) {
        for (const QString& token : tokens) {
            // Any of the three parts would give the token away.
            for (const QString& part : token.split(QLatin1Char('.'))) {
                EXPECT_FALSE(text.contains(part)) << text.toStdString();
            }
        }
    }
}
