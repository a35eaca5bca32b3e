// The discovery readers of a device's identity (the hotspot gateway probe and the
// DNS-SD fallback question) against a hostile peer on loopback: each hostile reply
// fails with its text within the reader's deadline and its 1 MB cap.
#include "core/log.h"
#include "core/outside_addresses.h"
#include "discovery/http_connect.h"
#include "discovery/mdns_lookup.h"
#include "support/coro_test.h"
#include "support/hostile_peer.h"
#include "support/log_lines.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::HostilePeer;
using testsupport::Hostility;

namespace {

constexpr auto kDeadline = 1500ms;

// Takes the probe's failure from the trace log, where the result of a run is reported, since
// nothing is thrown to the caller. The gateway address is global, so the current value is saved
// first and put back once the probe has stopped.
QString gatewayProbeFailure(const HostilePeer& peer)
{
    const OutsideAddresses saved = OutsideAddresses::current();
    OutsideAddresses loopback = saved;
    loopback.deviceGatewayHost = QStringLiteral("127.0.0.1");
    loopback.deviceGatewayPort = peer.port();
    OutsideAddresses::setCurrent(loopback);
    clearLogs();
    HttpConnect::Options options;
    options.firstRunDelay = 10ms;
    // A second run cannot start within the 20 s wait below, so the log holds the outcome of one
    // run.
    options.period = 60s;
    options.timeout = kDeadline;
    HttpConnect probe(options);
    const int before = peer.requests();
    testsupport::runTask(probe.start());
    // The probe is also idle before its delayed first run begins, so the request count must have
    // risen too. The peer is shared by all the cases, which is why the count is compared with its
    // earlier value and not with zero.
    testsupport::waitUntil([&] { return peer.requests() > before && !probe.isBusy(); }, 20s);
    testsupport::runTask(probe.stop());
    OutsideAddresses::setCurrent(saved);
    const QString prefix = QStringLiteral("尝试直接通过http发现设备失败: ");
    for (const QString& line : testsupport::logLines(LogLevel::trace)) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size());
        }
    }
    return QStringLiteral("<no failure logged>");
}

// Here the error reaches the caller as an exception and its text is the result. Both helpers share
// one signature, so the case below can hold them in a table of function pointers.
QString fallbackQuestionFailure(const HostilePeer& peer)
{
    try {
        testsupport::runTask(MdnsLookup::askDeviceId(QStringLiteral("127.0.0.1"), peer.port(), kDeadline), 20s);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<success>");
}

} // namespace

TEST(DiscoveryHostileRepliesTest, IdentityReadersFailWithTheirTextWithinTheirDeadlineAndCap)
{
    HostilePeer peer;
    ASSERT_TRUE(peer.start());
    const struct {
        const char* name;
        QString (*failure)(const HostilePeer&);
    } readers[] = {{"gateway probe", &gatewayProbeFailure}, {"DNS-SD fallback", &fallbackQuestionFailure}};
    for (const auto& reader : readers) {
        for (Hostility hostility : testsupport::hostileReplies()) {
            SCOPED_TRACE(std::string(reader.name) + " / " + testsupport::hostilityName(hostility));
            const testsupport::HostileOutcome outcome
                = testsupport::readAgainst(peer, hostility, [&] { return reader.failure(peer); });
            const QString expected = testsupport::guardedFailure(
                hostility, QStringLiteral("the device"), QStringLiteral("1 MB"), kDeadline);
            testsupport::expectBoundedFailure(outcome, expected, kDeadline, 8 * 1024 * 1024);
        }
    }
}
