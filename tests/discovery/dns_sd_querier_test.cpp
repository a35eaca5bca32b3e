/*
 * Runs the DNS-SD querier over real UDP sockets on loopback, mostly against a responder that
 * records the questions it gets. A lookup is a coroutine, so runTask drives it to its end while
 * timers and the responder work on the same event loop. The recorded questions show whether an
 * answer came from the cache or the network: a PTR browse asks again each time, while SRV, TXT and
 * A lookups may use records already received. Other cases feed unusable replies, stop or delete
 * the querier during a lookup, or check the choice of network interfaces.
 */
#include "discovery/dns_sd_querier.h"

#include "dnssd-responder/dnssd_responder.h"
#include "support/coro_test.h"

#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QUdpSocket>

using namespace std::chrono_literals;
using testsupport::runTask;

namespace {

DnsName name(const char* text)
{
    return DnsName::fromText(QString::fromUtf8(text));
}

const DnsName kService = name("_wydevice._tcp.local");

DnsSdResponderDevice device(const QString& id)
{
    DnsSdResponderDevice d;
    d.deviceId = id;
    d.model = QStringLiteral("J3");
    // The responder builds the instance name from the id and not from this name: A1 is found as
    // "WY A1" although it is called "Bridge A1" here.
    d.name = QStringLiteral("Bridge ") + id;
    d.port = 8080;
    return d;
}

QStringList questionTypes(const DnsSdResponder& responder)
{
    QStringList out;
    for (const DnsQuestion& q : responder.questions()) {
        // Each entry is the decimal record type and the name, so the list shows what was asked and
        // in which order.
        out << QString::number(q.type) + QLatin1Char(' ') + q.name.toText();
    }
    return out;
}

class DnsSdQuerierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The socket has to be bound before options() is called, since that reads the port the
        // responder got.
        ASSERT_TRUE(responder.listenUnicast());
        responder.addDevice(device(QStringLiteral("A1")));
    }

    DnsSdQuerier::Options options(std::chrono::milliseconds window = 150ms) const
    {
        DnsSdQuerier::Options o;
        // With a loopback address as destination the querier works in unicast, which the first
        // case confirms through isMulticast().
        o.destination = QHostAddress(QHostAddress::LocalHost);
        o.port = responder.port();
        o.window = window;
        return o;
    }

    DnsSdResponder responder;
};

TEST_F(DnsSdQuerierTest, ResolvesFromTheAdditionalRecordsOfOneBrowse)
{
    DnsSdQuerier querier(options());
    querier.start();
    EXPECT_FALSE(querier.isMulticast());

    const QList<DnsRecord> pointers = runTask(querier.lookup(kService, DnsType::PTR));
    ASSERT_EQ(pointers.size(), 1);
    const DnsName instance = pointers[0].ptr()->target;
    EXPECT_EQ(instance, name("WY A1._wydevice._tcp.local"));

    const QList<DnsRecord> services = runTask(querier.lookup(instance, DnsType::SRV));
    ASSERT_EQ(services.size(), 1);
    EXPECT_EQ(services[0].srv()->port, 8080);
    const QList<DnsRecord> addresses = runTask(querier.lookup(services[0].srv()->target, DnsType::A));
    ASSERT_EQ(addresses.size(), 1);
    EXPECT_EQ(dnsAddressText(addresses[0].a()->address), QStringLiteral("127.0.0.1"));
    const QList<DnsRecord> texts = runTask(querier.lookup(instance, DnsType::TXT));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].txt()->strings.contains("deviceId=A1"));

    // Everything after the browse came from the cache.
    EXPECT_EQ(questionTypes(responder), QStringList {QStringLiteral("12 _wydevice._tcp.local")});
}

TEST_F(DnsSdQuerierTest, AsksEachQuestionWhenAnswersComeAlone)
{
    // Without additional records the PTR answer gives only the instance name, so each further
    // lookup needs a question of its own: types 12, 33, 1 and 16, in the order of the lookups.
    responder.includeAdditionals = false;
    DnsSdQuerier querier(options());
    querier.start();
    const QList<DnsRecord> pointers = runTask(querier.lookup(kService, DnsType::PTR));
    ASSERT_EQ(pointers.size(), 1);
    const DnsName instance = pointers[0].ptr()->target;
    const QList<DnsRecord> services = runTask(querier.lookup(instance, DnsType::SRV));
    ASSERT_EQ(services.size(), 1);
    EXPECT_EQ(runTask(querier.lookup(services[0].srv()->target, DnsType::A)).size(), 1);
    EXPECT_EQ(runTask(querier.lookup(instance, DnsType::TXT)).size(), 1);
    EXPECT_EQ(questionTypes(responder),
        QStringList({QStringLiteral("12 _wydevice._tcp.local"), QStringLiteral("33 WY A1._wydevice._tcp.local"),
            QStringLiteral("1 wy-a1.local"), QStringLiteral("16 WY A1._wydevice._tcp.local")}));
}

TEST_F(DnsSdQuerierTest, BrowseAlwaysAsksAndExpiredAnswersAreAskedAgain)
{
    // One second is long beside the 100 ms window, so the first SRV lookup still finds its record
    // in the cache, but it has run out after the 1100 ms wait.
    responder.ttl = 1;
    DnsSdQuerier querier(options(100ms));
    querier.start();
    ASSERT_EQ(runTask(querier.lookup(kService, DnsType::PTR)).size(), 1);
    responder.addDevice(device(QStringLiteral("B2")));
    EXPECT_EQ(runTask(querier.lookup(kService, DnsType::PTR)).size(), 2); // not just the cached one
    const DnsName instance = name("WY A1._wydevice._tcp.local");
    EXPECT_EQ(runTask(querier.lookup(instance, DnsType::SRV)).size(), 1);
    // Two questions are the two browses; the SRV lookup added none.
    EXPECT_EQ(responder.questions().size(), 2);

    testsupport::spinEventLoop(1100ms);
    EXPECT_EQ(runTask(querier.lookup(instance, DnsType::SRV)).size(), 1);
    EXPECT_EQ(responder.questions().size(), 3);
}

TEST_F(DnsSdQuerierTest, TakesAnswersOnlyFromTheAskedAddressAndPort)
{
    DnsSdQuerier querier(options(300ms));
    querier.start();

    // Another sender on the same host answers every question with a device of its own.
    DnsMessage forged;
    forged.flags = DnsMessage::kFlagResponse | DnsMessage::kFlagAuthoritative;
    forged.answers.append(DnsRecord::makePtr(kService, name("EVIL._wydevice._tcp.local"), 120));
    QUdpSocket rogue;
    ASSERT_TRUE(rogue.bind(QHostAddress::LocalHost, 0));
    // Fires at 20 ms, well inside the 300 ms window. The message is a well-formed response for the
    // asked name and comes from the right address; only its source port differs from the
    // responder's, so that difference alone must get it refused.
    QTimer::singleShot(20ms, &rogue,
        [&] { rogue.writeDatagram(encodeDnsMessage(forged), QHostAddress::LocalHost, querier.localPort()); });

    const QList<DnsRecord> pointers = runTask(querier.lookup(kService, DnsType::PTR));
    ASSERT_EQ(pointers.size(), 1);
    EXPECT_EQ(pointers[0].ptr()->target, name("WY A1._wydevice._tcp.local"));
}

TEST(DnsSdQuerierReplies, SkipsMalformedForeignClassAndQueryMessages)
{
    // A scripted responder: every query gets four datagrams, only the last one usable.
    QUdpSocket server;
    ASSERT_TRUE(server.bind(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QUdpSocket::readyRead, &server, [&] {
        while (server.hasPendingDatagrams()) {
            const QNetworkDatagram query = server.receiveDatagram();
            // Replies leave from the port the query was sent to, so the sender is the expected one
            // and each message is judged by its content.
            auto reply = [&](const QByteArray& bytes) {
                server.writeDatagram(bytes, query.senderAddress(), static_cast<quint16>(query.senderPort()));
            };
            // The explicit size is needed because the bytes begin with zeros, which would end a C
            // string at once.
            reply(QByteArray("\x00\x00\x84\x00\x00\x01", 6)); // cut short
            DnsMessage chaos;
            chaos.flags = DnsMessage::kFlagResponse;
            DnsRecord wrongClass = DnsRecord::makePtr(kService, name("CH._wydevice._tcp.local"), 120);
            // Class 3 is not IN, so the record must be dropped although its name and type match.
            wrongClass.rclass = 3;
            chaos.answers.append(wrongClass);
            reply(encodeDnsMessage(chaos));
            // The response flag is not set here, which makes this a query that merely contains an
            // answer.
            DnsMessage notAnswer;
            notAnswer.answers.append(DnsRecord::makePtr(kService, name("Q._wydevice._tcp.local"), 120));
            reply(encodeDnsMessage(notAnswer));
            DnsMessage good;
            good.flags = DnsMessage::kFlagResponse;
            good.answers.append(DnsRecord::makePtr(kService, name("OK._wydevice._tcp.local"), 120));
            good.answers.append(DnsRecord::makePtr(kService, name("OK._wydevice._tcp.local"), 120)); // twice
            reply(encodeDnsMessage(good));
        }
    });
    DnsSdQuerier::Options o;
    o.destination = QHostAddress(QHostAddress::LocalHost);
    o.port = server.localPort();
    o.window = 200ms;
    DnsSdQuerier querier(o);
    querier.start();
    const QList<DnsRecord> pointers = runTask(querier.lookup(kService, DnsType::PTR));
    // The record sent twice must be reported once; a second pointer here would mean a duplicate or
    // one of the skipped messages got through.
    ASSERT_EQ(pointers.size(), 1);
    EXPECT_EQ(pointers[0].ptr()->target, name("OK._wydevice._tcp.local"));
}

TEST_F(DnsSdQuerierTest, StopEndsOpenQuestionsAndLaterOnesGetNothing)
{
    responder.close(); // nobody answers
    // The 60 s window is far longer than the 10 s given to runTask, so an empty result in time has
    // to come from stop().
    DnsSdQuerier querier(options(60s));
    querier.start();
    QTimer::singleShot(50ms, &querier, [&] { querier.stop(); });
    EXPECT_TRUE(runTask(querier.lookup(kService, DnsType::PTR), 10s).isEmpty());
    EXPECT_FALSE(querier.isRunning());
    EXPECT_EQ(querier.localPort(), 0);
    EXPECT_TRUE(runTask(querier.lookup(kService, DnsType::PTR), 1s).isEmpty());
}

TEST_F(DnsSdQuerierTest, AQuestionOutlivesItsQuerier)
{
    responder.close();
    // The timer deletes the querier while its lookup is suspended, so the coroutine must finish
    // without reading the dead object. The lambda holds the pointer by value, and no other line
    // here frees it.
    auto* querier = new DnsSdQuerier(options(60s));
    querier->start();
    QTimer::singleShot(50ms, [querier] { delete querier; });
    EXPECT_TRUE(runTask(querier->lookup(kService, DnsType::PTR), 10s).isEmpty());
}

struct InterfaceCase {
    const char* what;
    QNetworkInterface::InterfaceFlags flags;
    bool hasIpv4;
    bool allowLoopback;
    bool suitable;
};

TEST(DnsSdQuerierInterfaces, JoinsOnlyUpMulticastIpv4InterfacesThatAreNotLoopbackOrPointToPoint)
{
    using F = QNetworkInterface::InterfaceFlag;
    const QNetworkInterface::InterfaceFlags usable = F::IsUp | F::IsRunning | F::CanMulticast | F::CanBroadcast;
    // Each refused row up to "loopback" departs from the accepted first row in a single property,
    // so a wrong verdict points to one rule. allowLoopback lifts the loopback ban only: the last
    // row sets it and point to point is still refused.
    const std::vector<InterfaceCase> cases = {
        {"ethernet or Wi-Fi", usable, true, false, true},
        {"no IPv4 address", usable, false, false, false},
        {"down", usable & ~QNetworkInterface::InterfaceFlags(F::IsUp), true, false, false},
        {"not running", usable & ~QNetworkInterface::InterfaceFlags(F::IsRunning), true, false, false},
        {"no multicast", usable & ~QNetworkInterface::InterfaceFlags(F::CanMulticast), true, false, false},
        {"point to point (VPN)", usable | F::IsPointToPoint, true, false, false},
        {"loopback", usable | F::IsLoopBack, true, false, false},
        {"loopback in a test network", usable | F::IsLoopBack, true, true, true},
        {"point to point even in a test network", usable | F::IsPointToPoint, true, true, false},
    };
    for (const InterfaceCase& c : cases) {
        EXPECT_EQ(DnsSdQuerier::isSuitableInterface(c.flags, c.hasIpv4, c.allowLoopback), c.suitable) << c.what;
    }
}

} // namespace
