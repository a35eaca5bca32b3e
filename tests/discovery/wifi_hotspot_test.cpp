/*
 * Drives a hotspot source with a fake scanner and checks when it asks, scans, subscribes and
 * publishes. Each test runs start to its end or holds it midway, pushes access points in through
 * deliver, and reads the batches that the results signal appended. The checks follow deliver
 * directly, so a batch has to arrive before deliver returns.
 */
#include "discovery/wifi_hotspot.h"

#include "core/log.h"
#include "discovery/fake_wifi_scanner.h"
#include "support/coro_test.h"
#include "support/log_lines.h"

#include <gtest/gtest.h>

using testsupport::logLines;

using namespace std::chrono_literals;
using testsupport::runTask;

namespace {

WifiAccessPoint ap(const char* ssid)
{
    return WifiAccessPoint {QString::fromUtf8(ssid), {}, 50, 2412};
}

class WifiHotspotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Several tests compare the whole list of log lines, so a line left by another test would
        // fail them.
        clearLogs();
        QObject::connect(&source, &DiscoveryService::results, &source,
            [this](const QList<DiscoveredDevice>& batch) { batches.append(batch); });
    }
    void TearDown() override { clearLogs(); }

    // The batch must exist, so a test asserts the number of batches before it asks for ids.
    QStringList ids(qsizetype batch) const
    {
        QStringList out;
        for (const DiscoveredDevice& d : batches.at(batch)) {
            out << d.id;
        }
        return out;
    }

    std::shared_ptr<FakeWifiScanner> scanner = std::make_shared<FakeWifiScanner>();
    // Members are initialised in order of declaration, so scanner has to stay above this line.
    WifiHotspot source {scanner};
    QList<QList<DiscoveredDevice>> batches;
};

TEST_F(WifiHotspotTest, ScansOnceAndPublishesEveryResultWhileStarted)
{
    runTask(source.start());
    EXPECT_EQ(scanner->asks, 1);
    EXPECT_TRUE(scanner->lastAskPermissions);
    EXPECT_EQ(scanner->scans, 1);

    // Office yields no device, and the id is the tail of the name: QDX-LM-7F3A gives 7F3A, without
    // the LM part.
    scanner->deliver({ap("Office"), ap("QDX-LM-7F3A"), ap("QDX-00AA")});
    // A result of a scan that another program asked for.
    scanner->deliver({ap("QDX-B2")});
    // A result with no matching name publishes no batch at all, not an empty one: three deliveries
    // make two batches.
    scanner->deliver({ap("Office")});
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(ids(0), QStringList({QStringLiteral("7F3A"), QStringLiteral("00AA")}));
    EXPECT_EQ(ids(1), QStringList {QStringLiteral("B2")});
    EXPECT_TRUE(logLines(LogLevel::debug).contains(QStringLiteral("no QDX- hotspot found")));
}

TEST_F(WifiHotspotTest, AScannerThatCannotScanIsLeftAlone)
{
    // A negative answer ends start before it subscribes, so even results that arrive later are
    // ignored.
    scanner->answer = CanStartScan::noPermission;
    runTask(source.start());
    EXPECT_EQ(scanner->scans, 0);
    EXPECT_FALSE(source.isSubscribed());
    scanner->deliver({ap("QDX-7F3A")});
    EXPECT_TRUE(batches.isEmpty());
    EXPECT_EQ(logLines(LogLevel::debug), QStringList {QStringLiteral("wifi hotspot canStartScan: noPermission")});
}

TEST_F(WifiHotspotTest, ARefusedScanIsLoggedAndResultsStillCount)
{
    // Unlike a negative answer, a refused scan keeps the subscription, so results from elsewhere
    // are still published.
    scanner->scanAccepted = false;
    runTask(source.start());
    EXPECT_EQ(logLines(LogLevel::error), QStringList {QStringLiteral("wifi hotspot startScan failed")});
    scanner->deliver({ap("QDX-7F3A")});
    EXPECT_EQ(batches.size(), 1);
}

TEST_F(WifiHotspotTest, AFailingScannerIsLogged)
{
    // The scanner's exception must end inside start: it becomes a debug line and leaves no
    // subscription.
    scanner->failAsking = true;
    EXPECT_NO_THROW(runTask(source.start()));
    EXPECT_EQ(logLines(LogLevel::debug), QStringList {QStringLiteral("scan wifi failed: scanner gone")});
    EXPECT_FALSE(source.isSubscribed());
}

TEST_F(WifiHotspotTest, StopEndsTheSubscriptionAndARestartScansAgainOnce)
{
    runTask(source.start());
    runTask(source.stop());
    EXPECT_FALSE(source.isSubscribed());
    scanner->deliver({ap("QDX-7F3A")});
    EXPECT_TRUE(batches.isEmpty());

    runTask(source.start());
    runTask(source.start()); // started twice: still one subscription
    // One scan for each of the three starts. A doubled subscription would show as two batches for
    // the single delivery below.
    EXPECT_EQ(scanner->scans, 3);
    scanner->deliver({ap("QDX-7F3A")});
    EXPECT_EQ(batches.size(), 1);
}

TEST_F(WifiHotspotTest, AStopWhileAskingWins)
{
    // The delay keeps start waiting for its answer while stop runs to its end. When start resumes
    // it must notice the stop, and neither subscribe nor scan.
    scanner->askDelay = 50ms;
    auto started = source.start();
    runTask(source.stop());
    runTask(std::move(started));
    EXPECT_FALSE(source.isSubscribed());
    EXPECT_EQ(scanner->scans, 0);
}

TEST_F(WifiHotspotTest, ADisposedSourcePublishesNothing)
{
    runTask(source.start());
    source.dispose();
    scanner->deliver({ap("QDX-7F3A")});
    EXPECT_TRUE(batches.isEmpty());
}

} // namespace
