/*
 * Runs HTTP requests against a simulated platform server and checks the statuses, bodies and side
 * effects that come back. The fixture loads JSON data into an in-process simulator, starts it
 * listening and takes a token from it; each test then sends requests through a blocking helper
 * that drives a coroutine to its end. Between requests the tests use the simulator's own switches
 * and accessors to inject failures, seed data or look at what it recorded. The sign-in page tests
 * have a second request coroutine that leaves redirects alone, and one test starts the simulator
 * as a separate program instead.
 */
#include "platform_sim.h"
#include "support/coro_test.h"
#include "support/free_port.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace platformsim;
using testsupport::runTask;

namespace {

// Holds what a test needs after the network reply is gone. A status of 0 means that no HTTP status
// arrived, because an unset attribute converts to 0.
struct Reply {
    int status = 0;
    QByteArray statusText;
    Json body;
};

// The arguments are taken by value because the coroutine suspends: copies live in its frame, while
// references could dangle by the time it resumes. The network manager is passed by pointer and
// must outlive the exchange. An HTTP error is not treated as a failure here; its status and body
// are returned like any other.
QCoro::Task<Reply> exchange(
    QNetworkAccessManager* network, QByteArray method, QUrl url, QByteArray token, QByteArray body)
{
    QNetworkRequest request(url);
    // The JSON type is sent whatever the body holds, so a multipart upload has to build its own
    // request, as the project seed test does.
    request.setRawHeader("Content-Type", "application/json");
    // An empty token sends no header at all, rather than a bare "Bearer ", so a test can ask as a
    // caller who is not signed in.
    if (!token.isEmpty()) {
        request.setRawHeader("X-Authorization", "Bearer " + token);
    }
    QNetworkReply* reply = network->sendCustomRequest(request, method, body);
    // Status, reason phrase and body are read after this point because they are complete only once
    // the reply has finished.
    co_await qCoro(reply).waitForFinished();
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    const QByteArray bytes = reply->readAll();
    // An empty body becomes a null value instead of going to the parser, as empty text is not
    // valid JSON. Tests rely on this to see that a reply carried a status alone.
    out.body = bytes.isEmpty() ? Json() : parseJson(bytes);
    // The reply belongs to the caller of the network manager. It is deleted from the event loop,
    // not on the spot, and its content has been copied out by now.
    reply->deleteLater();
    co_return out;
}

// GoogleTest creates a new object for each test, so injected failures, seeded data and switches do
// not carry over. The simulator is declared before the network manager and is therefore destroyed
// after it.
class PlatformSimTest : public ::testing::Test {
protected:
    // A failed ASSERT here is fatal, and GoogleTest then skips the test body, so no test runs
    // against a simulator without data or without a port.
    void SetUp() override
    {
        QFile fixture(QStringLiteral(WY_PLATFORM_SIM_FIXTURE));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        // The data is loaded before listening starts, so the first request already finds it.
        sim.loadFixture(parseJson(fixture.readAll()));
        ASSERT_TRUE(sim.listen());
        // The token comes straight from the simulator and not through a request, which is why the
        // request log is still empty when a test begins.
        token = sim.signIn().token.toLatin1();
    }

    // Blocks until the reply is in, so tests read as plain sequences. The path is appended to the
    // base URL as it stands: it must start with a slash and bring its own query, already
    // percent-encoded where needed.
    Reply call(
        const QByteArray& method, const QString& pathAndQuery, const QByteArray& bearer, const QByteArray& body = {})
    {
        return runTask(exchange(&network, method, QUrl(sim.baseUrl() + pathAndQuery), bearer, body));
    }

    Reply query(const char* json) { return call("POST", QStringLiteral("/api/entitiesQuery/find"), token, json); }

    PlatformSim sim;
    QNetworkAccessManager network;
    QByteArray token;
};

// Keeps the order of the rows, so comparing the result also checks sorting. The query must have
// asked for the entity field "name", since each row is read through it.
QStringList names(const Json& page)
{
    QStringList out;
    for (const Json& row : page["data"]) {
        out << QString::fromStdString(row["latest"]["ENTITY_FIELD"]["name"]["value"].get<std::string>());
    }
    return out;
}

} // namespace

TEST_F(PlatformSimTest, TheRequestLogKeepsMethodPathQueryHeadersAndBody)
{
    call("POST", QStringLiteral("/api/device?b=2&accessToken&c=&k=a%2Cb"), token, R"({"name": "x"})");
    // Fatal, because the next line takes the first entry. The count also shows that signing in
    // during set-up left nothing in the log.
    ASSERT_EQ(sim.requests().size(), 1u);
    const SimRequest& r = sim.requests()[0];
    EXPECT_EQ(r.method, QStringLiteral("POST"));
    EXPECT_EQ(r.path, QStringLiteral("/api/device"));
    // The raw query keeps the text as sent, so %2C is still encoded here and appears as a comma
    // only in the parsed items.
    EXPECT_EQ(r.rawQuery, "b=2&accessToken&c=&k=a%2Cb");
    // A key without "=" has no value (nullopt), while "c=" has an empty one. The order is that of
    // the URL, and nothing is sorted by key.
    const QList<QueryItem> expected {{QStringLiteral("b"), QStringLiteral("2")},
        {QStringLiteral("accessToken"), std::nullopt}, {QStringLiteral("c"), QString()},
        {QStringLiteral("k"), QStringLiteral("a,b")}};
    EXPECT_EQ(r.query, expected);
    // The header was sent as X-Authorization; finding it under the lower-case name shows that the
    // lookup ignores case.
    EXPECT_EQ(r.header("x-authorization"), "Bearer " + token);
    EXPECT_EQ(r.body, R"({"name": "x"})");
}

TEST_F(PlatformSimTest, TokensAreCheckedLikeThePlatformDoes)
{
    const auto pair = sim.signIn();
    QByteArray tampered = pair.token.toLatin1();
    // The replacement is sure to differ from what was there: an A becomes B and any other
    // character becomes A. The length stays the same.
    tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == 'A' ? 'B' : 'A';
    // The four refusals share status 401, so the error code is what tells an expired token (11)
    // from one that is not accepted at all (10). An errorCode of 0 marks the case that succeeds.
    const struct {
        const char* name;
        QByteArray bearer;
        int status;
        int errorCode;
    } cases[] = {
        {"no token", {}, 401, 10},
        {"bad signature", tampered, 401, 10},
        {"expired", sim.signInExpired().token.toLatin1(), 401, 11},
        {"refresh token as access token", pair.refreshToken.toLatin1(), 401, 10},
        {"valid", pair.token.toLatin1(), 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = call("GET", QStringLiteral("/api/auth/user"), c.bearer);
        EXPECT_EQ(reply.status, c.status);
        if (c.errorCode) {
            EXPECT_EQ(reply.body["errorCode"], c.errorCode);
        } else {
            EXPECT_EQ(reply.body["email"], "operator@example.com");
        }
    }
}

TEST_F(PlatformSimTest, RenewalHandsOutANewPairForAValidRefreshTokenOnly)
{
    const auto pair = sim.signIn();
    // No bearer token is sent: the refresh token in the body is the only credential, so a client
    // whose access token has run out can still renew.
    const Reply renewed = call("POST", QStringLiteral("/api/auth/token"), {},
        dumpJsonBytes(Json {{"refreshToken", pair.refreshToken.toStdString()}}));
    ASSERT_EQ(renewed.status, 200);
    EXPECT_NE(renewed.body["token"].get<std::string>(), pair.token.toStdString());
    // Filled by checkToken, which lets the test look inside the new token after its validity is
    // confirmed.
    Json claims;
    EXPECT_EQ(sim.checkToken(QString::fromStdString(renewed.body["token"].get<std::string>()), &claims),
        SimTokens::Check::valid);
    EXPECT_EQ(claims["scope"], "TENANT_ADMIN");

    // The reverse of the mix-up tested above: an access token in the place of a refresh token is
    // refused with the same code 10.
    const Reply withAccess = call("POST", QStringLiteral("/api/auth/token"), {},
        dumpJsonBytes(Json {{"refreshToken", pair.token.toStdString()}}));
    EXPECT_EQ(withAccess.body["errorCode"], 10);
    // From here the refusal comes from the switch and not from the token, since the same refresh
    // token was accepted at the start of this test.
    sim.refuseRefresh(1);
    EXPECT_EQ(call("POST", QStringLiteral("/api/auth/token"), {},
                  dumpJsonBytes(Json {{"refreshToken", pair.refreshToken.toStdString()}}))
                  .status,
        401);
}

TEST_F(PlatformSimTest, InjectedFailuresHitTheirCountOfMatchingRequests)
{
    // The last argument is the number of requests to fail: the first two matching calls get 502
    // and the third is answered normally. The star covers several path segments, here the entity
    // type, the id and what follows.
    sim.failNext(
        QStringLiteral("GET"), QStringLiteral("/api/plugins/telemetry/*"), SimResponse::raw(502, "Bad Gateway"), 2);
    // An empty method matches the GET below. With no count given, one request is failed and the
    // next one gets 200 again.
    sim.failNext(QString(), QStringLiteral("/api/auth/user"), SimResponse::raw(503, ""));
    const QString path
        = QStringLiteral("/api/plugins/telemetry/DEVICE/d1000000-0000-4000-8000-000000000001/values/attributes");
    EXPECT_EQ(call("GET", path, token).statusText, "Bad Gateway");
    EXPECT_EQ(call("GET", path, token).status, 502);
    EXPECT_EQ(call("GET", path, token).status, 200);
    const Reply unavailable = call("GET", QStringLiteral("/api/auth/user"), token);
    EXPECT_EQ(unavailable.status, 503);
    // An empty reason phrase must arrive empty, without a default text for 503 being filled in.
    EXPECT_TRUE(unavailable.statusText.isEmpty());
    EXPECT_TRUE(unavailable.body.is_null());
    EXPECT_EQ(call("GET", QStringLiteral("/api/auth/user"), token).status, 200);
    // A path without a handler answers 501, which sets it apart from the 404 for an unknown
    // entity.
    EXPECT_EQ(call("GET", QStringLiteral("/api/unknown"), token).status, 501);
}

TEST_F(PlatformSimTest, AttributeWritesCanBeRefused)
{
    const QString device = QStringLiteral("/api/plugins/telemetry/DEVICE/d1000000-0000-4000-8000-000000000001");
    const QString write = device + QStringLiteral("/attributes/SHARED_SCOPE");
    sim.setRefuseAttributeWrites(true);
    EXPECT_EQ(call("POST", write, token, R"({"measureSchedule": {"enabled": false}})").status, 400);
    EXPECT_EQ(call("POST", device + QStringLiteral("/timeseries/ANY"), token, R"({"k": 1})").status, 200)
        << "time series are still taken";
    sim.setRefuseAttributeWrites(false);
    EXPECT_EQ(call("POST", write, token, R"({"measureSchedule": {"enabled": false}})").status, 200);
    // Reading back shows that the accepted write was stored, and that a JSON value returns as an
    // object and not as text.
    const Reply read
        = call("GET", device + QStringLiteral("/values/attributes/SHARED_SCOPE?keys=measureSchedule"), token);
    ASSERT_EQ(read.body.size(), 1u);
    EXPECT_EQ(read.body[0]["value"]["enabled"], false);
}

// What a server with its default settings refuses, with its status, code and message in
// the platform's error body.
TEST_F(PlatformSimTest, RefusesWhatADefaultServerRefuses)
{
    // The status is checked in the HTTP reply and again in the body, as both carry it. The ASSERT
    // leaves this lambda only, so it protects the member lookups after it while the calling test
    // goes on with its next case.
    const auto expectRefusal = [](const Reply& reply, int status, int code, const QString& message) {
        EXPECT_EQ(reply.status, status);
        ASSERT_TRUE(reply.body.is_object()) << reply.body.dump();
        EXPECT_EQ(reply.body["status"], status);
        EXPECT_EQ(reply.body["errorCode"], code);
        EXPECT_TRUE(reply.body["timestamp"].is_number_integer());
        EXPECT_EQ(QString::fromStdString(reply.body["message"].get<std::string>()), message);
    };
    const QString pier = QStringLiteral("/api/plugins/telemetry/ASSET/a2000000-0000-4000-8000-000000000001");
    // The time range ends at a fixed moment and reaches back by rangeMs, so the number of
    // intervals depends on the arguments alone and not on the clock.
    const auto history = [&](std::int64_t rangeMs, const char* agg, std::int64_t interval) {
        const std::int64_t end = 1735700000000;
        return call("GET",
            pier
                + QStringLiteral("/values/timeseries?keys=displacementX&agg=%1&interval=%2&startTs=%3&endTs=%4")
                      .arg(QLatin1String(agg))
                      .arg(interval)
                      .arg(end - rangeMs)
                      .arg(end),
            token);
    };
    // The 64-bit type matters: 90 * 24 * hour is 7,776,000,000, more than a 32-bit int can hold.
    constexpr std::int64_t hour = 3'600'000;
    EXPECT_EQ(history(700 * hour, "AVG", hour).status, 200) << "700 intervals";
    // The range is one millisecond short of 701 hours: 2,523,599,999 / 3,600,000 is 700.99…, which
    // counts as 700 and so stays within the limit.
    EXPECT_EQ(history(701 * hour - 1, "AVG", hour).status, 200) << "whole intervals are counted";
    // Ninety days in steps of two hours are 90 * 24 / 2 = 1080 intervals, the number quoted in the
    // message. The case after it gives 701 s / 1 s = 701; counted with the requested 10 ms it
    // would be 70,100.
    expectRefusal(history(90 * 24 * hour, "AVG", 2 * hour), 400, 31,
        QStringLiteral("Incorrect TsKvQuery. Number of intervals is to high - 1080. Please increase 'interval' "
                       "parameter for your query or reduce the time range of the query."));
    // An interval under a second counts as one second.
    expectRefusal(history(701 * 1000, "MAX", 10), 400, 31,
        QStringLiteral("Incorrect TsKvQuery. Number of intervals is to high - 701. Please increase 'interval' "
                       "parameter for your query or reduce the time range of the query."));
    EXPECT_EQ(history(90 * 24 * hour, "NONE", 0).status, 200) << "raw values have no interval";
    // Zero means no limit, not that no interval is allowed. The default is put back so that the
    // rest of the test again meets a server with default settings.
    sim.setMaxTsIntervals(0);
    EXPECT_EQ(history(90 * 24 * hour, "AVG", 2 * hour).status, 200) << "the limit lifted";
    sim.setMaxTsIntervals(PlatformSim::kDefaultMaxTsIntervals);

    // An entity id in a path must be a UUID; a well-formed unknown one is not found.
    const std::pair<const char*, const char*> malformed[] = {
        {"/api/asset/pier-1", "pier-1"},
        {"/api/device/42", "42"},
        {"/api/plugins/telemetry/ASSET/{a2000000-0000-4000-8000-000000000001}/values/attributes",
            "{a2000000-0000-4000-8000-000000000001}"},
    };
    // The message must quote the id as the path gave it. The braced form counts as malformed too,
    // although QUuid can parse it, so a handler cannot rely on QUuid alone to decide.
    for (const auto& [path, id] : malformed) {
        SCOPED_TRACE(path);
        expectRefusal(call("GET", QString::fromLatin1(path), token), 400, 31,
            QStringLiteral("Invalid UUID string: ") + QString::fromLatin1(id));
    }
    EXPECT_EQ(call("GET", QStringLiteral("/api/asset/a9000000-0000-4000-8000-000000000009"), token).status, 404);
    // The same path got 400 with a token above; without one it gets 401, so the id is not looked
    // at before the caller is known.
    EXPECT_EQ(call("GET", QStringLiteral("/api/asset/pier-1"), QByteArray()).status, 401) << "the token comes first";

    // A two-way call to a device the platform cannot reach: the status alone.
    const Reply offline = call("POST", QStringLiteral("/api/rpc/twoway/d1000000-0000-4000-8000-000000000001"), token,
        R"({"method": "getWifi", "params": {}})");
    EXPECT_EQ(offline.status, 504);
    EXPECT_TRUE(offline.body.is_null());

    // Deleting an asset and uploading a picture take a tenant administrator.
    const QByteArray viewer = sim.signIn(QStringLiteral("viewer@example.com")).token.toLatin1();
    const QString asset = QStringLiteral("/api/asset/a2000000-0000-4000-8000-000000000002");
    const QString denied = QStringLiteral("You don't have permission to perform this operation!");
    expectRefusal(call("DELETE", asset, viewer), 403, 20, denied);
    // The body is no proper upload, yet the answer is 403 and not 400: permission is checked
    // before the content.
    expectRefusal(call("POST", QStringLiteral("/api/image"), viewer, "--x--"), 403, 20, denied);
    // The order of these calls matters. The refused delete must have left the asset in place, and
    // only after the administrator's delete does the same path answer 404.
    EXPECT_EQ(call("GET", asset, viewer).status, 200) << "the asset is still there";
    EXPECT_EQ(call("DELETE", asset, token).status, 200);
    EXPECT_EQ(call("GET", asset, token).status, 404);
}

TEST_F(PlatformSimTest, FirmwarePackagesPageAndANewFirmwareIdRollsOut)
{
    const QString profile = QStringLiteral("7b000000-0000-4000-8000-000000000001");
    // The 42 seeded packages come on top of the 3 in the fixture, which gives the 45 counted
    // below.
    sim.seedOtaPackages(profile, 42, QStringLiteral("M4R firmware"));
    QStringList versions;
    // The server's hasNext ends the loop. Pages 0 and 1 hold 20 packages each and page 2 the
    // remaining 5, so the last page number must be 2.
    for (int page = 0;; ++page) {
        const Reply r = call("GET",
            QStringLiteral("/api/otaPackages/%1/FIRMWARE?pageSize=20&page=%2&sortProperty=createdTime&sortOrder=DESC")
                .arg(profile)
                .arg(page),
            token);
        for (const Json& p : r.body["data"]) {
            versions << QString::fromStdString(p["version"].get<std::string>());
        }
        if (!r.body["hasNext"].get<bool>()) {
            EXPECT_EQ(page, 2) << "45 packages in pages of 20";
            break;
        }
    }
    ASSERT_EQ(versions.size(), 45);
    EXPECT_EQ(versions.first(), QStringLiteral("2.0.42")) << "newest first";

    // Saving the device with a new firmware id keeps its profile and starts the roll-out.
    const QString device = QStringLiteral("/api/device/d1000000-0000-4000-8000-000000000001");
    // The whole record is fetched, changed in one field and posted back, the way a client edits a
    // device. The other fields, such as the profile, must survive the round trip.
    Json record = call("GET", device, token).body;
    record["firmwareId"] = Json {{"id", "f1000000-0000-4000-8000-000000000002"}, {"entityType", "OTA_PACKAGE"}};
    // Set before the save, because the save is what starts the roll-out.
    sim.setFirmwarePace(std::chrono::milliseconds(5));
    const Reply saved = call("POST", QStringLiteral("/api/device"), token, dumpJsonBytes(record));
    ASSERT_EQ(saved.status, 200);
    EXPECT_EQ(saved.body["deviceProfileId"]["id"], profile.toStdString());
    EXPECT_EQ(saved.body["firmwareId"]["id"], "f1000000-0000-4000-8000-000000000002");
    // Eleven states in order. DOWNLOADING appears five times because it is published again while
    // the progress grows, so repeated states must not be merged.
    const QStringList expected {QStringLiteral("QUEUED"), QStringLiteral("INITIATED"), QStringLiteral("DOWNLOADING"),
        QStringLiteral("DOWNLOADING"), QStringLiteral("DOWNLOADING"), QStringLiteral("DOWNLOADING"),
        QStringLiteral("DOWNLOADING"), QStringLiteral("DOWNLOADED"), QStringLiteral("VERIFIED"),
        QStringLiteral("UPDATING"), QStringLiteral("UPDATED")};
    // The states are published after the save has been answered, so the event loop has to run
    // until they are all there. Waiting for the count first lets the next line compare the full
    // sequence.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.firmwareStatesPublished().size() == expected.size(); }));
    EXPECT_EQ(sim.firmwareStatesPublished(), expected);
    const Reply latest = call("GET",
        QStringLiteral("/api/plugins/telemetry/DEVICE/d1000000-0000-4000-8000-000000000001/values/timeseries"
                       "?keys=fw_state,fwDownloadProgress"),
        token);
    EXPECT_EQ(latest.body["fw_state"][0]["value"], "UPDATED");
    EXPECT_EQ(latest.body["fwDownloadProgress"][0]["value"], "100") << "without strict types, as text";

    // Saving again with the same id starts nothing; a failing roll-out ends FAILED.
    call("POST", QStringLiteral("/api/device"), token, dumpJsonBytes(saved.body));
    // That nothing happens can only be seen by letting time pass; 50 ms is ten times the pace set
    // above, and the count must still be eleven.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(sim.firmwareStatesPublished().size(), expected.size());
    sim.setFirmwareFails(true);
    Json again = saved.body;
    // A different id is needed, since saving the current one would start no roll-out and the wait
    // below would never see FAILED.
    again["firmwareId"]["id"] = "f1000000-0000-4000-8000-000000000003";
    call("POST", QStringLiteral("/api/device"), token, dumpJsonBytes(again));
    // The list still holds the first roll-out, so last() has an element to return. It reads
    // UPDATED until the new states arrive, which keeps the wait from ending early.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return sim.firmwareStatesPublished().last() == QStringLiteral("FAILED"); }));
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(sim.firmwareStatesPublished().last(), QStringLiteral("FAILED")) << "nothing follows FAILED";
}

TEST_F(PlatformSimTest, EntityQueriesFilterSortAndPage)
{
    const Reply first = query(R"({"entityFilter": {"type": "assetType", "assetTypes": ["MonitoringPoint"]},
        "pageLink": {"pageSize": 1, "page": 0, "sortOrder": {"key": {"type": "ENTITY_FIELD", "key": "name"}, "direction": "DESC"}},
        "entityFields": [{"type": "ENTITY_FIELD", "key": "name"}], "latestValues": [{"type": "ATTRIBUTE", "key": "deviceName"}]})");
    ASSERT_EQ(first.status, 200);
    // Two monitoring points match and the page holds one. Sorted by name downwards, Pier 2 comes
    // first, while the total still counts both and a further page is announced.
    EXPECT_EQ(names(first.body), QStringList {QStringLiteral("Pier 2")});
    EXPECT_EQ(first.body["totalElements"], 2);
    EXPECT_EQ(first.body["hasNext"], true);

    const Reply related = query(R"({"entityFilter": {"type": "relationsQuery",
        "rootEntity": {"id": "a1000000-0000-4000-8000-000000000001", "entityType": "ASSET"},
        "direction": "FROM", "maxLevel": 1, "fetchLastLevelOnly": false},
        "pageLink": {"pageSize": 10, "page": 0, "textSearch": "pier"}, "entityFields": [{"type": "ENTITY_FIELD", "key": "name"}]})");
    // The lower-case search text finds "Pier", so case is ignored. The extra parentheses keep the
    // macro from taking the comma inside the braces as an argument separator.
    EXPECT_EQ(names(related.body), (QStringList {QStringLiteral("Pier 1"), QStringLiteral("Pier 2")}));

    // The entity filter admits two asset types, and the key filter then keeps the rows whose
    // attribute equals BRIDGE regardless of case, which leaves one project.
    const Reply keyFiltered
        = query(R"({"entityFilter": {"type": "assetType", "assetTypes": ["MonitoringProject", "SysDict"]},
        "keyFilters": [{"key": {"type": "ATTRIBUTE", "key": "monitoringType"}, "valueType": "STRING",
          "predicate": {"type": "STRING", "operation": "EQUAL", "ignoreCase": true,
            "value": {"defaultValue": "BRIDGE", "dynamicValue": null}}}],
        "pageLink": {"pageSize": 10, "page": 0}, "entityFields": [{"type": "ENTITY_FIELD", "key": "name"}]})");
    EXPECT_EQ(names(keyFiltered.body), QStringList {QStringLiteral("Bridge North")});
}

TEST_F(PlatformSimTest, AlarmQueriesFollowTheStatusList)
{
    // An entity filter names one entity type, so devices and assets are queried separately and
    // their totals added. The status list is spliced in as JSON text and must be a complete array.
    const auto count = [this](const char* statuses) {
        const QByteArray body = QByteArray(R"({"entityFilter": {"type": "entityType", "entityType": "DEVICE"},
            "pageLink": {"pageSize": 10, "page": 0, "statusList": )")
            + statuses + "}, \"alarmFields\": []}";
        const QByteArray body2 = QByteArray(R"({"entityFilter": {"type": "entityType", "entityType": "ASSET"},
            "pageLink": {"pageSize": 10, "page": 0, "statusList": )")
            + statuses + "}, \"alarmFields\": []}";
        return call("POST", QStringLiteral("/api/alarmsQuery/find"), token, body).body["totalElements"].get<int>()
            + call("POST", QStringLiteral("/api/alarmsQuery/find"), token, body2).body["totalElements"].get<int>();
    };
    // The statuses in a list must all hold for the same alarm. One alarm is active and
    // unacknowledged, the other is cleared, so ["ACTIVE", "ACK"] finds nothing; if either status
    // were enough, it would find the active one.
    EXPECT_EQ(count(R"(["ANY"])"), 2);
    EXPECT_EQ(count(R"(["ACTIVE", "UNACK"])"), 1);
    EXPECT_EQ(count(R"(["CLEARED"])"), 1);
    EXPECT_EQ(count(R"(["ACTIVE", "ACK"])"), 0);
}

namespace {

// The location stays empty when the reply has no such header. The body is kept as bytes because
// the pages are HTML and not JSON.
struct PageReply {
    int status = 0;
    QByteArray location;
    QByteArray body;
};

// A request that does not follow redirects; `form` is sent form-encoded.
QCoro::Task<PageReply> fetchPage(QNetworkAccessManager* network, QUrl url, std::optional<QByteArray> form)
{
    QNetworkRequest request(url);
    // If redirects were followed, the result would be the callback's reply, and the 302 with its
    // Location, which the test examines, would be lost.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nullptr;
    // Whether a form is present decides between POST and GET; a present but empty form would still
    // be posted.
    if (form) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = network->post(request, *form);
    } else {
        reply = network->get(request);
    }
    co_await qCoro(reply).waitForFinished();
    PageReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.location = reply->rawHeader("Location");
    out.body = reply->readAll();
    reply->deleteLater();
    co_return out;
}

} // namespace

TEST_F(PlatformSimTest, TheIdentityProviderSignsInAndRedirectsAsItsOutcomeSays)
{
    const QString redirect = sim.baseUrl() + QStringLiteral("/oauth-callback");
    QUrlQuery authorize;
    authorize.addQueryItem(QStringLiteral("client_id"), QStringLiteral("wyclient"));
    authorize.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    authorize.addQueryItem(QStringLiteral("redirect_uri"), redirect);
    authorize.addQueryItem(QStringLiteral("state"), QStringLiteral("s-1"));
    QUrl url(sim.baseUrl() + QStringLiteral("/sso/authorize"));
    url.setQuery(authorize);
    const PageReply form = runTask(fetchPage(&network, url, std::nullopt));
    EXPECT_EQ(form.status, 200);
    EXPECT_TRUE(form.body.contains("action=\"/sso/login\"")) << form.body.toStdString();
    // The state has to be carried in the form, so that it comes back with the login and can be
    // echoed to the callback.
    EXPECT_TRUE(form.body.contains("value=\"s-1\""));

    // Adding an item appends it and does not replace one of the same name, so the old address is
    // removed first.
    authorize.removeAllQueryItems(QStringLiteral("redirect_uri"));
    authorize.addQueryItem(QStringLiteral("redirect_uri"), QStringLiteral("http://127.0.0.1:9/oauth-callback"));
    url.setQuery(authorize);
    EXPECT_EQ(runTask(fetchPage(&network, url, std::nullopt)).status, 400) << "only its own callback address";

    // In form encoding "+" stands for a space, so the state sent is "s 1", which the check further
    // down expects. The redirect address is percent-encoded because it contains colons and
    // slashes.
    const auto post = [&](const QByteArray& user, const QByteArray& password) {
        const QByteArray body = "username=" + user + "&password=" + password
            + "&state=s+1&redirect_uri=" + QUrl::toPercentEncoding(redirect);
        return runTask(fetchPage(&network, QUrl(sim.baseUrl() + QStringLiteral("/sso/login")), body));
    };
    EXPECT_EQ(post("vendor%40example.com", "wrong").status, 401) << "a password on record must match";
    EXPECT_EQ(post("nobody", "demo").status, 401);

    const struct {
        PlatformSim::SsoOutcome outcome;
        const char* keys; // the callback's query keys, in order
        bool stateEchoed;
    } cases[] = {
        {PlatformSim::SsoOutcome::code, "code,state", true},
        {PlatformSim::SsoOutcome::error, "error,error_description,state", true},
        {PlatformSim::SsoOutcome::emptyErrorDescription, "error,error_description,code,state", true},
        {PlatformSim::SsoOutcome::wrongState, "code,state", false},
        {PlatformSim::SsoOutcome::noCode, "state", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        sim.setSsoOutcome(c.outcome);
        const PageReply reply = post("vendor", "demo");
        ASSERT_EQ(reply.status, 302);
        const QUrl target(QString::fromLatin1(reply.location));
        EXPECT_EQ(target.toString(QUrl::RemoveQuery), redirect);
        const QUrlQuery query(target);
        QStringList keys;
        for (const auto& item : query.queryItems()) {
            keys << item.first;
        }
        EXPECT_EQ(keys.join(QLatin1Char(',')), QString::fromLatin1(c.keys));
        // FullyDecoded turns %20 into a space but leaves "+" alone, so the state must be
        // percent-encoded in the callback URL to match.
        EXPECT_EQ(
            query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == QStringLiteral("s 1"), c.stateEchoed);
        // Three of the five outcomes carry a code, including the one with an empty error
        // description and the one with the wrong state. Each such code must be exchangeable for a
        // valid token.
        if (query.hasQueryItem(QStringLiteral("code"))) {
            const Json body = {{"code", query.queryItemValue(QStringLiteral("code")).toStdString()},
                {"redirectUri", redirect.toStdString()}};
            const Reply exchanged = call("POST", QStringLiteral("/api/auth/sso-callback"), {}, dumpJsonBytes(body));
            EXPECT_EQ(exchanged.status, 200);
            Json claims;
            EXPECT_EQ(sim.checkToken(QString::fromStdString(exchanged.body["token"].get<std::string>()), &claims),
                SimTokens::Check::valid);
            // The login used the short name "vendor", but the token names the account by its full
            // address.
            EXPECT_EQ(claims.value("sub", std::string()), "vendor@example.com");
        }
    }
}

TEST_F(PlatformSimTest, SeededInboxMessagesPageWithLevelsAndReadFlags)
{
    sim.seedInbox(24, 1735689600000);
    const Reply all = call("POST", QStringLiteral("/r/QorUmsInbox__getMyInbox"), token,
        R"({"offset": 20, "limit": 10, "unreadOnly": false})");
    // 3 + 24 are 27 messages; from offset 20 that leaves 7, fewer than the limit of 10, so there
    // is no more to fetch.
    ASSERT_EQ(all.body["data"]["items"].size(), 7u) << "3 from the fixture, 24 seeded";
    EXPECT_FALSE(all.body["data"]["hasMore"].get<bool>());
    QStringList levels;
    // The levels are read from the store because the page above shows only 7 of the 27 messages
    // and need not contain all three levels.
    for (const Json& item : sim.store().nop()["inbox"]) {
        levels << QString::fromStdString(item.value("level", std::string()));
    }
    EXPECT_TRUE(levels.contains(QStringLiteral("p0")) && levels.contains(QStringLiteral("p1"))
        && levels.contains(QStringLiteral("p2")));
    const Reply unread = call("POST", QStringLiteral("/r/QorUmsInbox__getMyInbox"), token,
        R"({"offset": 0, "limit": 10, "unreadOnly": true})");
    // Twenty unread messages exceed the page of 10, so more must be announced.
    EXPECT_TRUE(unread.body["data"]["hasMore"].get<bool>()) << "2 + 18 unread messages";
}

// Uses no fixture class, because the server under test is a separate process with its own data and
// port.
TEST(PlatformSimProgramTest, ServesAFixtureOnTheGivenPort)
{
    const quint16 port = testsupport::freeLoopbackPort();
    QProcess program;
    program.start(QStringLiteral(WY_PLATFORM_SIM_EXE),
        {QStringLiteral("--port"), QString::number(port), QStringLiteral("--fixture"),
            QStringLiteral(WY_PLATFORM_SIM_FIXTURE)});
    ASSERT_TRUE(program.waitForStarted());
    // Waits for a complete line, not just some output. As the line announces that the program is
    // listening, the request below is sent after that and not before.
    ASSERT_TRUE(testsupport::waitUntil([&] { return program.canReadLine(); }));
    EXPECT_EQ(program.readLine().trimmed(), "platform-sim listening on http://127.0.0.1:" + QByteArray::number(port));
    QNetworkAccessManager network;
    const Reply reply = runTask(
        exchange(&network, "GET", QUrl(QStringLiteral("http://127.0.0.1:%1/api/auth/user").arg(port)), {}, {}));
    // A refusal for the missing token is enough to show that the program serves the platform's
    // routes on this port.
    EXPECT_EQ(reply.status, 401);
    // The server does not end by itself, so it is killed, and waiting for its end keeps the
    // QProcess from being destroyed while the process still runs.
    program.kill();
    program.waitForFinished();
}

TEST_F(PlatformSimTest, TheProjectSeedPicturesAndTheRelationAndDelaySwitches)
{
    QFile seed(QStringLiteral(WY_PLATFORM_SIM_PROJECT_SEED));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    sim.mergeFixture(parseJson(seed.readAll()));

    // The seed is appended: the demo project stays first, the dam counts its alarms.
    EXPECT_EQ(sim.store().assets()[0]["label"], "Bridge North");
    // A page size of 1 keeps the reply small; totalElements counts all matches whatever the page
    // holds.
    const Reply alarms = call("POST", QStringLiteral("/api/alarmsQuery/find"), token,
        R"({"entityFilter": {"type": "relationsQuery", "rootEntity": {"id": "a1000000-0000-4000-8000-000000000003",
        "entityType": "ASSET"}, "direction": "FROM", "maxLevel": 1, "fetchLastLevelOnly": false},
        "pageLink": {"pageSize": 1, "page": 0, "statusList": ["ACTIVE", "UNACK"]}, "alarmFields": []})");
    EXPECT_EQ(alarms.body["totalElements"], 120);

    // A seeded plan is drawn at its size and served without a token; an unknown one is 404.
    QNetworkReply* plan = network.get(QNetworkRequest(QUrl(sim.baseUrl() + "/api/images/public/tunnel-plan")));
    runTask(qCoro(plan).waitForFinished());
    const QByteArray png = plan->readAll();
    plan->deleteLater();
    // The hex escape ends by itself before the P, which is not a hex digit, so this compares the
    // first four bytes of the PNG signature.
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(call("GET", QStringLiteral("/api/images/public/missing-plan"), {}).status, 404);

    // An upload answers the picture's record; its public link serves the same bytes.
    const QByteArray boundary = "b0undary";
    // An empty line separates the part's headers from the picture. The line break before the
    // closing boundary belongs to the boundary and not to the file, so the stored bytes must equal
    // the picture without it.
    QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"plan.png\"\r\n"
        + "Content-Type: image/png\r\n\r\n" + png + "\r\n--" + boundary + "--\r\n";
    QNetworkRequest upload(QUrl(sim.baseUrl() + "/api/image"));
    upload.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    upload.setRawHeader("X-Authorization", "Bearer " + token);
    QNetworkReply* posted = network.post(upload, body);
    runTask(qCoro(posted).waitForFinished());
    const Json record = parseJson(posted->readAll());
    posted->deleteLater();
    // The request names no size, so the width and height have to come from the picture itself.
    EXPECT_EQ(record["descriptor"]["width"], 2000);
    EXPECT_EQ(record["descriptor"]["height"], 1000);
    EXPECT_TRUE(record["id"]["id"].is_string());
    const QString link = QString::fromStdString(record["publicLink"].get<std::string>());
    // Uploaded pictures are kept under the last path segment of their public link, which
    // section(…, -1) cuts out.
    EXPECT_EQ(sim.uploadedImages().value(link.section(QLatin1Char('/'), -1)), png);
    EXPECT_EQ(call("POST", QStringLiteral("/api/image"), token, "{}").status, 400) << "no multipart field \"file\"";

    // Relation information as an object or as JSON text.
    const QString measures
        = QStringLiteral("/api/relations?toId=a2000000-0000-4000-8000-000000000011&toType=ASSET&relationType=Measures");
    EXPECT_TRUE(call("GET", measures, token).body[0]["additionalInfo"].is_object());
    sim.setRelationInfoAsText(true);
    const Json asText = call("GET", measures, token).body[0]["additionalInfo"];
    ASSERT_TRUE(asText.is_string());
    // The text parses to an object with the expected content, so the switch changes how the
    // information is sent and not what it says.
    EXPECT_EQ(parseJson(asText.get<std::string>())["channel"]["key"], "T1");

    // Every reply comes late by the set delay.
    sim.setRequestDelay(150);
    QElapsedTimer clock;
    clock.start();
    // Only a lower bound is checked, since a busy machine may take longer than the delay but must
    // not be quicker.
    EXPECT_EQ(call("GET", measures, token).status, 200);
    EXPECT_GE(clock.elapsed(), 150);
}
