/*
 * Exercises the HTTP probe for a device's hotspot gateway against a small server on loopback. The
 * fixture points the global gateway address at that server, collects the published batches and
 * reads failures from the trace log, since a failed run throws nothing to the caller. Most cases
 * start the probe, wait for one run to end and compare batches and log; others hold the request
 * open to check the timeout and the skipped ticks. Because the address and the log are shared
 * state, both are reset around each case.
 */
#include "discovery/http_connect.h"

#include "core/log.h"
#include "core/outside_addresses.h"
#include "support/coro_test.h"
#include "support/free_port.h"
#include "support/log_lines.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

using testsupport::logLines;

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// A device's hotspot gateway on 127.0.0.1: answers "GET /api/attribute" with the
// status and body the test sets, or holds the request unanswered.
class GatewayServer {
public:
    GatewayServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
            }
        });
        // Port 0 lets the system pick a free port, which port() then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_server.serverPort(); }

    int status = 200;
    QByteArray body
        = R"({"code":"200","msg":"success","data":{"client":{"deviceId":"GW1","deviceName":"Gate","model":"M4R"}}})";
    bool hold = false;
    int requests = 0;
    QList<QByteArray> requestLines;

    // Answers every held request.
    void release()
    {
        // A held socket stays allocated even if its client has gone: nextPendingConnection makes
        // it a child of m_server, and nothing here deletes it.
        for (QTcpSocket* socket : m_held) {
            answer(socket);
        }
        m_held.clear();
    }

private:
    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // One readyRead may bring only part of a request, so the bytes gather per socket until the
        // blank line; a GET has no body, so that line ends it.
        if (!buffer.contains("\r\n\r\n")) {
            return;
        }
        ++requests;
        requestLines << buffer.left(buffer.indexOf("\r\n"));
        buffer.clear();
        if (hold) {
            m_held << socket;
        } else {
            answer(socket);
        }
    }

    // status and body are read at answer time, so a held request gets whatever they are when
    // release() runs.
    void answer(QTcpSocket* socket)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(status)
            + " X\r\nContent-Type: application/json\r\n"
              "Connection: close\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    QList<QTcpSocket*> m_held;
};

class HttpConnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearLogs();
        // Saved before the address is redirected, so that TearDown can restore what was there.
        m_saved = OutsideAddresses::current();
        pointGatewayAt(gateway.port());
    }

    void TearDown() override
    {
        OutsideAddresses::setCurrent(m_saved);
        clearLogs();
    }

    static void pointGatewayAt(quint16 port)
    {
        OutsideAddresses loopback = OutsideAddresses::current();
        loopback.deviceGatewayHost = QStringLiteral("127.0.0.1");
        loopback.deviceGatewayPort = port;
        OutsideAddresses::setCurrent(loopback);
    }

    static HttpConnect::Options fast()
    {
        HttpConnect::Options o;
        o.firstRunDelay = 10ms;
        // Far longer than a case takes, so only the delayed first run happens unless a case sets a
        // shorter period.
        o.period = 60s;
        o.timeout = 5s;
        return o;
    }

    void listen(HttpConnect& probe)
    {
        QObject::connect(&probe, &DiscoveryService::results, &probe,
            [this](const QList<DiscoveredDevice>& batch) { batches.append(batch); });
    }

    // Starts the probe and waits until its first run has ended.
    void firstRun(HttpConnect& probe)
    {
        listen(probe);
        runTask(probe.start());
        // isBusy() is also false before the delayed run begins, so the request count has to be
        // checked together with it.
        ASSERT_TRUE(waitUntil([&] { return gateway.requests >= 1 && !probe.isBusy(); }));
        runTask(probe.stop());
    }

    GatewayServer gateway;
    QList<QList<DiscoveredDevice>> batches;

private:
    OutsideAddresses m_saved;
};

TEST_F(HttpConnectTest, TheDeviceThatAnswersIsPublishedWithoutAddressOrPort)
{
    HttpConnect probe(fast());
    firstRun(probe);

    EXPECT_EQ(gateway.requestLines.value(0), QByteArray("GET /api/attribute HTTP/1.1"));
    ASSERT_EQ(batches.size(), 1);
    ASSERT_EQ(batches[0].size(), 1);
    const DiscoveredDevice& d = batches[0][0];
    EXPECT_EQ(d.id, QStringLiteral("GW1"));
    EXPECT_EQ(d.name, QStringLiteral("Gate"));
    EXPECT_EQ(d.model, QStringLiteral("M4R"));
    EXPECT_FALSE(d.ipAddress || d.port || d.entityUuid || d.pinTime);
    EXPECT_TRUE(logLines(LogLevel::trace).contains(QStringLiteral("尝试直接通过http发现设备成功")));
}

// What the probe makes of a reply.
struct ReplyCase {
    const char* what;
    int status;
    QByteArray body;
    std::optional<DiscoveredDevice> published; // id, name, model
    const char* failure; // the start of the logged failure, or nullptr
};

DiscoveredDevice device(const char* id, const char* name, std::optional<QString> model)
{
    DiscoveredDevice d;
    d.id = QString::fromUtf8(id);
    d.name = QString::fromUtf8(name);
    d.model = std::move(model);
    return d;
}

TEST_F(HttpConnectTest, RepliesTable)
{
    // The 404 and 500 rows end quietly, while a 200 whose body does not yield a device is a logged
    // failure. An absent or null name falls back to the id, but a name of the wrong type fails the
    // whole reply.
    const std::vector<ReplyCase> cases = {
        {"without a name the id is the name", 200, R"({"data":{"client":{"deviceId":"GW2","model":"J3"}}})",
            device("GW2", "GW2", QStringLiteral("J3")), nullptr},
        {"without a model", 200, R"({"data":{"client":{"deviceId":"GW3","deviceName":null}}})",
            device("GW3", "GW3", std::nullopt), nullptr},
        {"another status publishes nothing and logs nothing", 404, R"({"data":{"client":{"deviceId":"GW4"}}})",
            std::nullopt, nullptr},
        {"a server failure too", 500, "", std::nullopt, nullptr},
        {"no device id", 200, R"({"data":{"client":{"model":"J3"}}})", std::nullopt, "尝试直接通过http发现设备失败: "},
        {"a device id that is not text", 200, R"({"data":{"client":{"deviceId":12}}})", std::nullopt,
            "尝试直接通过http发现设备失败: "},
        {"a name that is not text", 200, R"({"data":{"client":{"deviceId":"GW5","deviceName":[]}}})", std::nullopt,
            "尝试直接通过http发现设备失败: "},
        {"not JSON", 200, "<html>", std::nullopt, "尝试直接通过http发现设备失败: "},
        {"no client", 200, R"({"data":{}})", std::nullopt, "尝试直接通过http发现设备失败: "},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        clearLogs();
        batches.clear();
        // firstRun() waits for a count of at least one, so a count left over from the previous row
        // would end its wait too early.
        gateway.requests = 0;
        gateway.status = c.status;
        gateway.body = c.body;
        HttpConnect probe(fast());
        firstRun(probe);
        if (c.published) {
            ASSERT_EQ(batches.size(), 1);
            ASSERT_EQ(batches[0].size(), 1);
            DiscoveredDevice got = batches[0][0];
            // The table cannot predict the time of discovery, so it is copied over before the
            // devices are compared as a whole.
            got.discoveredAt = c.published->discoveredAt;
            EXPECT_EQ(got, *c.published);
        } else {
            EXPECT_TRUE(batches.isEmpty());
        }
        const QStringList trace = logLines(LogLevel::trace);
        // A failure row wants exactly one trace line and a quiet row none. Rows that publish are
        // left unchecked here, as a successful run logs a line of its own.
        if (c.failure) {
            ASSERT_EQ(trace.size(), 1) << trace.join('\n').toStdString();
            EXPECT_TRUE(trace[0].startsWith(QString::fromUtf8(c.failure))) << trace[0].toStdString();
        } else if (!c.published) {
            EXPECT_TRUE(trace.isEmpty()) << trace.join('\n').toStdString();
        }
    }
}

TEST_F(HttpConnectTest, NoGatewayIsAFailureOfTheRun)
{
    // With no server expected on this port the gateway counts no request and firstRun() would wait
    // in vain; the logged failure is the signal instead.
    pointGatewayAt(testsupport::freeLoopbackPort());
    HttpConnect probe(fast());
    listen(probe);
    runTask(probe.start());
    ASSERT_TRUE(waitUntil([] { return !logLines(LogLevel::trace).isEmpty(); }));
    EXPECT_TRUE(logLines(LogLevel::trace)[0].startsWith(QStringLiteral("尝试直接通过http发现设备失败: ")));
    EXPECT_TRUE(batches.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !probe.isBusy(); }));
}

TEST_F(HttpConnectTest, AGatewayThatNeverAnswersTimesOut)
{
    gateway.hold = true;
    HttpConnect::Options o = fast();
    // The server takes the request and stays silent, so this timeout is what has to end the run.
    o.timeout = 200ms;
    HttpConnect probe(o);
    listen(probe);
    runTask(probe.start());
    ASSERT_TRUE(waitUntil([] { return !logLines(LogLevel::trace).isEmpty(); }));
    EXPECT_TRUE(logLines(LogLevel::trace)[0].startsWith(QStringLiteral("尝试直接通过http发现设备失败: ")));
    EXPECT_FALSE(probe.isBusy());
    gateway.hold = false;
    gateway.release();
}

TEST_F(HttpConnectTest, RunsEveryPeriodAndSkipsTicksWhileAProbeRuns)
{
    gateway.hold = true;
    HttpConnect::Options o = fast();
    // At 30 ms the 150 ms wait below spans about five ticks, yet the request count must stay at 1
    // because the held probe is still busy.
    o.period = 30ms;
    HttpConnect probe(o);
    listen(probe);
    runTask(probe.start());
    ASSERT_TRUE(waitUntil([&] { return gateway.requests == 1; }));
    testsupport::spinEventLoop(150ms); // several ticks, all inside the running probe
    EXPECT_EQ(gateway.requests, 1);
    EXPECT_TRUE(probe.isBusy());

    gateway.hold = false;
    gateway.release();
    ASSERT_TRUE(waitUntil([&] { return gateway.requests >= 3; })); // the timer goes on
    runTask(probe.stop());
    // Gives a request already on its way time to be counted before the value is taken.
    testsupport::spinEventLoop(20ms);
    const int after = gateway.requests;
    testsupport::spinEventLoop(100ms);
    EXPECT_LE(gateway.requests, after + 1); // a probe already under way may still finish
    EXPECT_GE(batches.size(), 2);
    ASSERT_TRUE(waitUntil([&] { return !probe.isBusy(); }));
}

TEST_F(HttpConnectTest, TheDelayedFirstRunStillProbesAfterAStop)
{
    HttpConnect::Options o = fast();
    o.firstRunDelay = 50ms;
    HttpConnect probe(o);
    listen(probe);
    runTask(probe.start());
    // Called before the 50 ms delay is over, and the pending first run is expected to go ahead all
    // the same. The later 100 ms wait shows that it happens only once.
    runTask(probe.stop());
    ASSERT_TRUE(waitUntil([&] { return gateway.requests == 1 && !batches.isEmpty(); }));
    testsupport::spinEventLoop(100ms);
    EXPECT_EQ(gateway.requests, 1);
}

TEST_F(HttpConnectTest, ADisposedProbePublishesNothing)
{
    HttpConnect probe(fast());
    // firstRun() still requires a request to reach the gateway, so the case checks that a disposed
    // probe drops its result, not that it stays idle.
    probe.dispose();
    firstRun(probe);
    EXPECT_TRUE(batches.isEmpty());
}

} // namespace
