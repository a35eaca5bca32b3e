/*
 * Checks how a reachability and a transport medium become connectivity kinds, and how two watchers
 * report them. The mapping is a static function, so it is tested from a table without a network.
 * The system watcher is only asked for some answer, since the real state differs between machines.
 * The fake is driven by hand to show when the change signal is sent.
 */
#include "core/connectivity_watcher.h"

#include "support/coro_test.h"
#include "support/fake_connectivity_watcher.h"

#include <gtest/gtest.h>

#include <QNetworkInformation>

namespace {

struct KindCase {
    QNetworkInformation::Reachability reachability;
    QNetworkInformation::TransportMedium medium;
    QList<ConnectivityKind> kinds;
};

TEST(ConnectivityWatcher, KindsFromReachabilityAndMedium)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    // Disconnected decides alone: on Wi-Fi it still gives none. With the other reachabilities
    // listed the medium chooses, and an unknown medium gives other, even when the reachability is
    // unknown too.
    const std::vector<KindCase> cases = {
        {R::Disconnected, M::WiFi, {ConnectivityKind::none}},
        {R::Online, M::WiFi, {ConnectivityKind::wifi}},
        {R::Local, M::WiFi, {ConnectivityKind::wifi}}, // a device hotspot has no internet
        {R::Site, M::Ethernet, {ConnectivityKind::ethernet}},
        {R::Online, M::Cellular, {ConnectivityKind::mobile}},
        {R::Online, M::Bluetooth, {ConnectivityKind::bluetooth}},
        {R::Online, M::Unknown, {ConnectivityKind::other}},
        {R::Unknown, M::Unknown, {ConnectivityKind::other}},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(
            SystemConnectivityWatcher::kindsFor(static_cast<int>(c.reachability), static_cast<int>(c.medium)), c.kinds)
            << connectivityText(c.kinds).toStdString();
    }
    EXPECT_EQ(
        connectivityText({ConnectivityKind::wifi, ConnectivityKind::ethernet}), QStringLiteral("[wifi, ethernet]"));
}

TEST(ConnectivityWatcher, SystemWatcherAnswersWithoutABackendToo)
{
    SystemConnectivityWatcher watcher;
    EXPECT_FALSE(testsupport::runTask(watcher.checkConnectivity()).isEmpty());
}

TEST(ConnectivityWatcher, TheFakeReportsOnlyChanges)
{
    FakeConnectivityWatcher watcher;
    QList<QList<ConnectivityKind>> reports;
    QObject::connect(&watcher, &ConnectivityWatcher::connectivityChanged, &watcher,
        [&](const QList<ConnectivityKind>& kinds) { reports.append(kinds); });
    // Setting Wi-Fi sends no report, as the fake already starts with it. The first none is a
    // change and the second is not, which leaves one report from three calls.
    watcher.set({ConnectivityKind::wifi});
    watcher.set({ConnectivityKind::none});
    watcher.set({ConnectivityKind::none});
    EXPECT_EQ(reports, QList<QList<ConnectivityKind>> {{ConnectivityKind::none}});
    EXPECT_EQ(testsupport::runTask(watcher.checkConnectivity()), QList<ConnectivityKind> {ConnectivityKind::none});
}

} // namespace
