// The multicast path of the DNS-SD source, run inside a network namespace that the
// test creates, with only its loopback interface up: nothing leaves the namespace.
#include "discovery/mdns_lookup.h"

#include "core/outside_addresses.h"
#include "dnssd-responder/dnssd_responder.h"
#include "support/coro_test.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// Set to 1 by the outer test for the child process it starts. It decides which tests of this file
// run and which skip themselves.
const char* const kInsideVariable = "WY_TEST_IN_NETNS";
const QString kGroup = QStringLiteral("224.0.0.251");
constexpr quint16 kPort = 5353;

bool insideTestNamespace()
{
    return qEnvironmentVariable(kInsideVariable) == QStringLiteral("1");
}

// Gives the first loopback interface, or an invalid QNetworkInterface if there is none.
QNetworkInterface loopbackInterface()
{
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack)) {
            return iface;
        }
    }
    return {};
}

TEST(MdnsMulticastInNamespace, FindsADeviceOnTheGroup)
{
    if (!insideTestNamespace()) {
        GTEST_SKIP() << "runs inside the namespace that MdnsMulticast.RunsInsideANetworkNamespace creates";
    }
    const OutsideAddresses saved = OutsideAddresses::current();
    OutsideAddresses addresses = saved;
    addresses.dnsSdGroup = kGroup;
    addresses.dnsSdPort = kPort;
    OutsideAddresses::setCurrent(addresses);

    DnsSdResponder responder;
    // The responder joins the group before the lookup starts, because a multicast question is not
    // kept for sockets that join later.
    ASSERT_TRUE(responder.listenMulticast(QHostAddress(kGroup), kPort, loopbackInterface()));
    DnsSdResponderDevice device;
    device.deviceId = QStringLiteral("A1");
    device.model = QStringLiteral("J3");
    device.port = 8080;
    responder.addDevice(device);

    MdnsLookup::Options options;
    options.firstRunDelay = 10ms;
    options.period = 60s;
    options.answerWindow = 300ms;
    // Loopback is the only interface in the namespace. Without this option the search would have
    // nothing to run on, which is the case the next test checks.
    options.allowLoopbackInterfaces = true;
    MdnsLookup lookup(options);
    QList<QList<DiscoveredDevice>> batches;
    QObject::connect(&lookup, &DiscoveryService::results, &lookup,
        [&](const QList<DiscoveredDevice>& batch) { batches.append(batch); });
    runTask(lookup.start());
    ASSERT_NE(lookup.client(), nullptr);
    EXPECT_TRUE(lookup.client()->isMulticast());
    // The client is bound to the same port as the responder above, so both sockets share 5353
    // within this process.
    EXPECT_EQ(lookup.client()->localPort(), kPort);
    ASSERT_EQ(lookup.client()->joinedInterfaces().size(), 1);

    ASSERT_TRUE(waitUntil([&] { return !batches.isEmpty(); }, 10s));
    ASSERT_EQ(batches[0].size(), 1);
    EXPECT_EQ(batches[0][0].id, QStringLiteral("A1"));
    EXPECT_EQ(batches[0][0].ipAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(batches[0][0].port, 8080);
    EXPECT_EQ(batches[0][0].model, QStringLiteral("J3"));
    runTask(lookup.stop());
    OutsideAddresses::setCurrent(saved);
}

TEST(MdnsMulticastInNamespace, TheProductSearchesNoLoopbackInterface)
{
    if (!insideTestNamespace()) {
        GTEST_SKIP() << "runs inside the namespace that MdnsMulticast.RunsInsideANetworkNamespace creates";
    }
    // Only the group and port are set, so the default handling of loopback interfaces applies.
    // With nothing but lo up, start() must throw and leave the querier stopped.
    DnsSdQuerier::Options options;
    options.destination = QHostAddress(kGroup);
    options.port = kPort;
    DnsSdQuerier querier(options);
    try {
        querier.start();
        FAIL() << "started with only a loopback interface";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no network interface to search on");
    }
    EXPECT_FALSE(querier.isRunning());
}

// Starts this same test program again inside a new network namespace, limited to the
// MdnsMulticastInNamespace tests, and judges it by its exit code and output. It skips where the
// tools or the rights are missing.
TEST(MdnsMulticast, RunsInsideANetworkNamespace)
{
    if (insideTestNamespace()) {
        GTEST_SKIP() << "already inside the test namespace";
    }
    // The PATH of an ordinary user often lacks the sbin directories, so they are searched when the
    // first lookup finds nothing.
    const QStringList sbin
        = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
    QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) {
        unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"), sbin);
    }
    QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (ip.isEmpty()) {
        ip = QStandardPaths::findExecutable(QStringLiteral("ip"), sbin);
    }
    if (unshare.isEmpty() || ip.isEmpty()) {
        GTEST_SKIP() << "unshare or ip is not installed; the multicast test did not run";
    }
    // As root a network namespace alone will do; otherwise a user namespace maps us to root.
    QStringList flags;
    // Each candidate is tried with the harmless command true. Only exit code 0 counts, as
    // execute() gives a negative value when the program cannot start or crashes.
    for (const QStringList& candidate : {QStringList {QStringLiteral("--net")}, QStringList {QStringLiteral("-rn")}}) {
        if (QProcess::execute(unshare, candidate + QStringList {QStringLiteral("true")}) == 0) {
            flags = candidate;
            break;
        }
    }
    if (flags.isEmpty()) {
        GTEST_SKIP() << "no network namespace can be created here (needs root or unprivileged user namespaces); "
                        "the multicast test did not run";
    }

    const QString setup = QStringLiteral("set -e; \"$1\" link set lo up; \"$1\" link set lo multicast on; "
                                         "\"$1\" route add 224.0.0.0/4 dev lo; shift; exec \"$@\"");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kInsideVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshare,
        flags
            + QStringList {QStringLiteral("sh"), QStringLiteral("-c"), setup, QStringLiteral("sh"), ip,
                QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=MdnsMulticastInNamespace.*")});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 90s));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Exit code 0 is not enough, since skipped tests give it too. The number must be changed
    // whenever a test is added to or removed from MdnsMulticastInNamespace.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 2 tests."))) << output.toStdString();
}

} // namespace
