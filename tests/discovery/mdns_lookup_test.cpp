/*
 * Runs the DNS-SD lookup against a DnsSdResponder in the same process, reached by loopback unicast
 * because the fixture points the global OutsideAddresses at it. A test adds devices to the
 * responder, starts a lookup with short timings and turns the event loop until a run has ended or
 * a batch has come. It then judges the published batches, the questions the responder received and
 * the trace log. The log also serves as the counter of runs, so it has to be empty whenever a new
 * count begins.
 */
#include "discovery/mdns_lookup.h"

#include "core/log.h"
#include "core/outside_addresses.h"
#include "dnssd-responder/dnssd_responder.h"
#include "support/coro_test.h"
#include "support/free_port.h"
#include "support/log_lines.h"

#include <gtest/gtest.h>

#include <QHttpServer>
#include <QHttpServerResponse>

using testsupport::logLines;

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// Counts the trace lines that equal this text exactly. If the lookup's wording changes, the count
// stays at 0 and firstRun() waits in vain.
int runsStarted()
{
    return static_cast<int>(logLines(LogLevel::trace).count(QStringLiteral("开始mDNS发现")));
}

// A device's HTTP API answering "/api/attribute" with a status and body of the test's choice.
class AttributeServer {
public:
    AttributeServer()
    {
        // The handler reads body and status when a request arrives, so a test can change them
        // between runs. It captures this, so the server object must stay where it was built.
        m_server.route(QStringLiteral("/api/attribute"), [this] {
            ++requests;
            return QHttpServerResponse(QByteArrayLiteral("application/json"), body, status);
        });
        // Port 0 lets the system pick a free port, and the result is kept for the device record.
        // It stays 0 if listening fails.
        port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok;
    QByteArray body = R"({"code":200,"data":{"client":{"deviceId":"HTTP1","model":"J3"}}})";
    int requests = 0;
    quint16 port = 0;

private:
    // Declared last, so it is destroyed first, while the body and status its handler reads still
    // exist.
    QHttpServer m_server;
};

// Redirects the lookup to a local responder for the length of one test and puts the former
// addresses back afterwards.
class MdnsLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearLogs();
        // Saved before the assertion below, because TearDown() runs even when SetUp() fails and
        // would otherwise install empty addresses.
        m_saved = OutsideAddresses::current();
        ASSERT_TRUE(responder.listenUnicast());
        OutsideAddresses loopback = m_saved;
        loopback.dnsSdGroup = QStringLiteral("127.0.0.1");
        // The port is known only once the responder listens, so listenUnicast() has to come first.
        loopback.dnsSdPort = responder.port();
        OutsideAddresses::setCurrent(loopback);
    }

    void TearDown() override
    {
        OutsideAddresses::setCurrent(m_saved);
        clearLogs();
    }

    // Timings for a single quick run: it begins after 10 ms and collects answers for 100 ms, while
    // the 60 s period keeps a second run out of the test.
    static MdnsLookup::Options fast()
    {
        MdnsLookup::Options o;
        o.firstRunDelay = 10ms;
        o.period = 60s;
        o.answerWindow = 100ms;
        o.httpTimeout = 5s;
        return o;
    }

    // Starts the source, waits for its first run to end and gives what it published.
    QList<QList<DiscoveredDevice>> firstRun(MdnsLookup& lookup)
    {
        QList<QList<DiscoveredDevice>> batches;
        // Connected before start(), so that the first batch cannot be missed.
        QObject::connect(&lookup, &DiscoveryService::results, &lookup,
            [&](const QList<DiscoveredDevice>& batch) { batches.append(batch); });
        runTask(lookup.start());
        // Both conditions are needed. During the first-run delay the lookup is already idle, so
        // isBusy() alone would end the wait too early, and the start line alone would end it in
        // the middle of the run. The count must be 0 on entry.
        EXPECT_TRUE(waitUntil([&] { return runsStarted() >= 1 && !lookup.isBusy(); }));
        return batches;
    }

    DnsSdResponder responder;

private:
    OutsideAddresses m_saved;
};

DnsSdResponderDevice device(const QString& id, const QString& model, const QString& name, quint16 port)
{
    DnsSdResponderDevice d;
    d.deviceId = id;
    d.model = model;
    d.name = name;
    d.port = port;
    return d;
}

TEST_F(MdnsLookupTest, PublishesOneBatchWithEveryDeviceOfARun)
{
    responder.addDevice(device(QStringLiteral("A1"), QStringLiteral("J3"), QStringLiteral("Bridge 1"), 8080));
    // With no model and no name given, the id is expected to serve as the name, and the model to
    // be nullopt in the batch but empty text in the trace line.
    responder.addDevice(device(QStringLiteral("B2"), QString(), QString(), 9999));
    MdnsLookup lookup(fast());
    const auto batches = firstRun(lookup);

    ASSERT_EQ(batches.size(), 1);
    const QList<DiscoveredDevice>& batch = batches[0];
    ASSERT_EQ(batch.size(), 2);
    EXPECT_EQ(batch[0].id, QStringLiteral("A1"));
    EXPECT_EQ(batch[0].name, QStringLiteral("Bridge 1"));
    EXPECT_EQ(batch[0].ipAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(batch[0].port, 8080);
    EXPECT_EQ(batch[0].model, QStringLiteral("J3"));
    EXPECT_FALSE(batch[0].entityUuid || batch[0].pinTime);
    EXPECT_EQ(batch[1].id, QStringLiteral("B2"));
    EXPECT_EQ(batch[1].name, QStringLiteral("B2"));
    EXPECT_EQ(batch[1].model, std::nullopt);
    EXPECT_EQ(batch[1].port, 9999);

    const QStringList trace = logLines(LogLevel::trace);
    EXPECT_TRUE(trace.contains(
        QStringLiteral("mdns发现设备,deviceId:A1,deviceModel:J3,path:/api,deviceName:Bridge 1,ip:127.0.0.1")))
        << trace.join('\n').toStdString();
    EXPECT_TRUE(
        trace.contains(QStringLiteral("mdns发现设备,deviceId:B2,deviceModel:,path:/api,deviceName:B2,ip:127.0.0.1")));
}

TEST_F(MdnsLookupTest, AsksTheDeviceForItsIdWhenTheTxtHasNone)
{
    AttributeServer http;
    ASSERT_NE(http.port, 0);
    // The advertised port is the HTTP server's, since that is where the lookup sends its question.
    // IGNORED must not appear in the result: the expected id, HTTP1, comes from the server's
    // default body.
    DnsSdResponderDevice d
        = device(QStringLiteral("IGNORED"), QStringLiteral("J3"), QStringLiteral("Bridge"), http.port);
    d.emptyDeviceId = true;
    responder.addDevice(d);
    MdnsLookup lookup(fast());
    const auto batches = firstRun(lookup);

    EXPECT_EQ(http.requests, 1);
    ASSERT_EQ(batches.size(), 1);
    ASSERT_EQ(batches[0].size(), 1);
    EXPECT_EQ(batches[0][0].id, QStringLiteral("HTTP1"));
    EXPECT_EQ(batches[0][0].name, QStringLiteral("Bridge"));
    EXPECT_EQ(batches[0][0].port, http.port);
    EXPECT_EQ(batches[0][0].model, QStringLiteral("J3")); // from the TXT record, not the reply
}

// One HTTP answer and whether it must leave a failure line in the trace; what names the case in
// test output.
struct FallbackCase {
    const char* what;
    QHttpServerResponse::StatusCode status;
    QByteArray body;
    bool failureLogged;
};

// Every answer here loses the device, but not in the same way. A 404 is dropped even though its
// body holds the id X, and a missing or empty id is dropped without a failure line. An id of the
// wrong type, such as 7, or a body that is not JSON must be logged as a failure.
TEST_F(MdnsLookupTest, DropsTheDeviceWhenItsAnswerGivesNoId)
{
    const std::vector<FallbackCase> cases = {
        {"status 404", QHttpServerResponse::StatusCode::NotFound, R"({"data":{"client":{"deviceId":"X"}}})", false},
        {"no deviceId", QHttpServerResponse::StatusCode::Ok, R"({"data":{"client":{}}})", false},
        {"empty deviceId", QHttpServerResponse::StatusCode::Ok, R"({"data":{"client":{"deviceId":""}}})", false},
        {"no client", QHttpServerResponse::StatusCode::Ok, R"({"data":[]})", false},
        {"deviceId not text", QHttpServerResponse::StatusCode::Ok, R"({"data":{"client":{"deviceId":7}}})", true},
        {"not JSON", QHttpServerResponse::StatusCode::Ok, "<html>", true},
    };
    AttributeServer http;
    DnsSdResponderDevice d = device(QStringLiteral("A1"), QString(), QString(), http.port);
    d.emptyDeviceId = true;
    responder.addDevice(d);
    for (const FallbackCase& c : cases) {
        // Without this, the start line of the previous case would satisfy firstRun() at once,
        // before the new lookup's 10 ms delay is over, and the failure line of one case could be
        // taken for the next one's.
        clearLogs();
        http.status = c.status;
        http.body = c.body;
        http.requests = 0;
        MdnsLookup lookup(fast());
        EXPECT_TRUE(firstRun(lookup).isEmpty()) << c.what;
        EXPECT_EQ(http.requests, 1) << c.what;
        const QStringList trace = logLines(LogLevel::trace);
        const bool logged = std::any_of(trace.cbegin(), trace.cend(),
            [](const QString& line) { return line.startsWith(QStringLiteral("mdns HTTP fallback 失败: ")); });
        EXPECT_EQ(logged, c.failureLogged) << c.what << "\n" << trace.join('\n').toStdString();
    }
}

TEST_F(MdnsLookupTest, DropsTheDeviceWhenItCannotBeAsked)
{
    // The port comes from freeLoopbackPort() and this test starts no HTTP server on it, so the
    // request itself fails. That counts as a logged failure, unlike a reply that merely lacks an
    // id.
    DnsSdResponderDevice d = device(QString(), QString(), QString(), testsupport::freeLoopbackPort());
    d.emptyDeviceId = true;
    responder.addDevice(d);
    MdnsLookup lookup(fast());
    EXPECT_TRUE(firstRun(lookup).isEmpty());
    const QStringList trace = logLines(LogLevel::trace);
    EXPECT_EQ(std::count_if(trace.cbegin(), trace.cend(),
                  [](const QString& l) { return l.startsWith(QStringLiteral("mdns HTTP fallback 失败: ")); }),
        1)
        << trace.join('\n').toStdString();
}

TEST_F(MdnsLookupTest, OddTxtLinesStillGiveTheDevice)
{
    DnsSdResponderDevice d = device(QStringLiteral("A1"), QStringLiteral("J3"), QStringLiteral("Bridge"), 8080);
    d.oddTxtLines = true;
    responder.addDevice(d);
    MdnsLookup lookup(fast());
    const auto batches = firstRun(lookup);
    ASSERT_EQ(batches.size(), 1);
    ASSERT_EQ(batches[0].size(), 1);
    EXPECT_EQ(batches[0][0].id, QStringLiteral("A1"));
    EXPECT_EQ(batches[0][0].name, QStringLiteral("Bridge")); // the later of two deviceName lines
    EXPECT_EQ(batches[0][0].model, QStringLiteral("J3"));
}

TEST_F(MdnsLookupTest, AskedNoDeviceGivesNoBatch)
{
    MdnsLookup lookup(fast());
    EXPECT_TRUE(firstRun(lookup).isEmpty());
    // The one question shows that the run really asked, and that the empty result is not due to a
    // run that never happened.
    EXPECT_EQ(responder.questions().size(), 1);
}

TEST_F(MdnsLookupTest, TicksDuringARunAreSkipped)
{
    responder.addDevice(device(QStringLiteral("A1"), QString(), QString(), 8080));
    // The window is twenty periods long (400 ms against 20 ms), so the timer keeps firing while
    // the first run is still collecting answers.
    MdnsLookup::Options o = fast();
    o.period = 20ms;
    o.answerWindow = 400ms;
    MdnsLookup lookup(o);
    int published = 0;
    QObject::connect(&lookup, &DiscoveryService::results, &lookup, [&] { ++published; });
    runTask(lookup.start());
    ASSERT_TRUE(waitUntil([&] { return published >= 1; }));
    runTask(lookup.stop());
    // About twenty ticks fell inside the first run; at most the next run has begun.
    EXPECT_LE(runsStarted(), 2);
    // Let a run that had begun finish, so that nothing is left suspended at exit.
    ASSERT_TRUE(waitUntil([&] { return !lookup.isBusy(); }));
}

TEST_F(MdnsLookupTest, RunsOnItsTimerUntilStopped)
{
    responder.addDevice(device(QStringLiteral("A1"), QString(), QString(), 8080));
    MdnsLookup::Options o = fast();
    // A run's 30 ms window ends well before the next tick at 150 ms, so here each tick can start a
    // run, unlike in the test above.
    o.period = 150ms;
    o.answerWindow = 30ms;
    MdnsLookup lookup(o);
    int published = 0;
    QObject::connect(&lookup, &DiscoveryService::results, &lookup, [&] { ++published; });
    runTask(lookup.start());
    ASSERT_TRUE(waitUntil([&] { return published >= 3; }));
    runTask(lookup.stop());
    EXPECT_EQ(lookup.client(), nullptr);
    // A run that was under way when stop() returned may still publish, so the count is taken only
    // once the lookup is idle. The 400 ms that follow would hold two more ticks of 150 ms.
    ASSERT_TRUE(waitUntil([&] { return !lookup.isBusy(); }));
    const int afterStop = published;
    testsupport::spinEventLoop(400ms);
    EXPECT_EQ(published, afterStop);
}

TEST_F(MdnsLookupTest, TheDelayedFirstRunAfterAStopDoesNothing)
{
    responder.addDevice(device(QStringLiteral("A1"), QString(), QString(), 8080));
    MdnsLookup::Options o = fast();
    // Long enough for stop() to come before the first run is due. The 400 ms spin then passes the
    // 150 ms mark, and neither a start line nor a question may appear.
    o.firstRunDelay = 150ms;
    MdnsLookup lookup(o);
    runTask(lookup.start());
    runTask(lookup.stop());
    testsupport::spinEventLoop(400ms);
    EXPECT_EQ(runsStarted(), 0);
    EXPECT_TRUE(responder.questions().isEmpty());
}

TEST_F(MdnsLookupTest, RestartUsesANewClientAndTheAddressesInForce)
{
    responder.addDevice(device(QStringLiteral("A1"), QString(), QString(), 8080));
    // A second responder with a different device: the id in each batch tells which of the two was
    // asked.
    DnsSdResponder second;
    ASSERT_TRUE(second.listenUnicast());
    second.addDevice(device(QStringLiteral("C3"), QString(), QString(), 8080));

    MdnsLookup lookup(fast());
    QList<QList<DiscoveredDevice>> batches;
    QObject::connect(&lookup, &DiscoveryService::results, &lookup,
        [&](const QList<DiscoveredDevice>& batch) { batches.append(batch); });
    runTask(lookup.start());
    ASSERT_TRUE(waitUntil([&] { return batches.size() == 1; }));
    runTask(lookup.stop());
    ASSERT_TRUE(waitUntil([&] { return !lookup.isBusy(); }));

    OutsideAddresses a = OutsideAddresses::current();
    // Only the port changes, and only while the lookup is stopped. The second start() has to read
    // the addresses afresh to reach C3.
    a.dnsSdPort = second.port();
    OutsideAddresses::setCurrent(a);
    runTask(lookup.start());
    ASSERT_TRUE(waitUntil([&] { return batches.size() == 2; }));
    EXPECT_EQ(batches[0][0].id, QStringLiteral("A1"));
    EXPECT_EQ(batches[1][0].id, QStringLiteral("C3"));
}

TEST_F(MdnsLookupTest, StartFailsWithoutAUsableAddress)
{
    OutsideAddresses a = OutsideAddresses::current();
    // The .invalid domain is reserved and never resolves, so start() has no address to use. The
    // exception must come out through runTask() and leave no client behind.
    a.dnsSdGroup = QStringLiteral("mdns.invalid");
    OutsideAddresses::setCurrent(a);
    MdnsLookup lookup(fast());
    EXPECT_THROW(runTask(lookup.start()), std::runtime_error);
    EXPECT_EQ(lookup.client(), nullptr);
}

TEST_F(MdnsLookupTest, ADisposedSourcePublishesNothing)
{
    responder.addDevice(device(QStringLiteral("A1"), QString(), QString(), 8080));
    MdnsLookup lookup(fast());
    // Disposed before it is started: the run still takes place and sends its question, but its
    // batch must not reach the listener.
    lookup.dispose();
    EXPECT_TRUE(firstRun(lookup).isEmpty());
    EXPECT_EQ(responder.questions().size(), 1);
}

TEST_F(MdnsLookupTest, DestroyingTheSourceDuringARunIsSafe)
{
    responder.addDevice(device(QStringLiteral("A1"), QString(), QString(), 8080));
    MdnsLookup::Options o = fast();
    o.answerWindow = 300ms;
    auto* lookup = new MdnsLookup(o);
    runTask(lookup->start());
    // The first run begins only after its delay, so the test waits for it; deleting earlier would
    // not meet a run in progress.
    ASSERT_TRUE(waitUntil([&] { return lookup->isBusy(); }));
    delete lookup;
    // Outlasts the 300 ms window, so that whatever the run left waiting comes due after the object
    // is gone. There is nothing to compare; the test fails by crashing.
    testsupport::spinEventLoop(500ms);
}

} // namespace
