/*
 * Checks how the Wi-Fi scanner talks to NetworkManager over D-Bus, with a fake service in place of
 * the real one, so no Wi-Fi hardware is needed. Tests fill a plain list of devices and access
 * points, and the fake answers each method call from that list as it stands at that moment. Scan
 * results start from the other side: the test sends a property change signal, and the scanner gets
 * the access points from the fake and emits them. SetUp() only opens the bus; until
 * publishService() is called, the scanner finds no NetworkManager there.
 */
#if defined(__linux__)

#include "discovery/network_manager_wifi_scanner.h"

#include "support/coro_test.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kRoot = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kWireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");

// The field types fix the D-Bus types sent: the SSID goes out as a byte array, strength as a byte
// and frequency as an unsigned 32-bit number. Tests fill the fields by position, so their order
// matters.
struct FakeAccessPoint {
    QString path;
    QByteArray ssid;
    QString hwAddress;
    uchar strength = 0;
    uint frequency = 0;
};

struct FakeDevice {
    QString path;
    uint type = 0; // 1 Ethernet, 2 Wi-Fi
    QList<FakeAccessPoint> accessPoints;
};

// The part of NetworkManager's D-Bus interface that the scanner uses.
class FakeNetworkManager : public QDBusVirtualObject {
public:
    QList<FakeDevice> devices;
    bool refuseScans = false;
    // Paths of the devices asked to scan, in order of arrival. Refused requests are listed too,
    // and nothing clears the list between scans.
    QStringList scanRequests;

    QString introspect(const QString&) const override { return QString(); }

    // Returning true tells Qt that the call is dealt with. This holds for unknown calls as well,
    // because reply() gives an error message for them.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        connection.send(reply(message));
        return true;
    }

    // Interface and property are parameters so that a test can also send changes which are not
    // scan results. The signal carries the interface name, the changed properties and an empty
    // list of invalidated ones.
    void announceScan(
        const QDBusConnection& connection, const QString& devicePath, const QString& interface, const QString& property)
    {
        QDBusMessage signal = QDBusMessage::createSignal(devicePath, kProperties, QStringLiteral("PropertiesChanged"));
        QVariantMap changed;
        changed.insert(property, QVariant::fromValue(qlonglong(123456)));
        signal << interface << changed << QStringList();
        connection.send(signal);
    }

private:
    // Chooses the answer by object path first and then by method name. A path or method that
    // matches nothing falls through to the UnknownMethod error at the end.
    QDBusMessage reply(const QDBusMessage& m)
    {
        const QString member = m.member();
        const QVariantList args = m.arguments();
        if (m.path() == kRoot && member == QStringLiteral("GetDevices")) {
            QList<QDBusObjectPath> paths;
            for (const FakeDevice& d : std::as_const(devices)) {
                paths << QDBusObjectPath(d.path);
            }
            return m.createReply(QVariant::fromValue(paths));
        }
        for (FakeDevice& d : devices) {
            if (m.path() == d.path) {
                // The arguments of Get are the interface and the property name. value(1) gives an
                // empty variant when the second is missing, so a short call falls through instead
                // of reading past the list.
                if (member == QStringLiteral("Get") && args.value(1).toString() == QStringLiteral("DeviceType")) {
                    // Get returns a D-Bus variant, so the number is wrapped in QDBusVariant; a
                    // bare number would have the wrong signature.
                    return m.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(d.type))));
                }
                if (member == QStringLiteral("RequestScan") && m.interface() == kWireless) {
                    scanRequests << d.path;
                    if (refuseScans) {
                        return m.createErrorReply(QStringLiteral("org.freedesktop.NetworkManager.Device.NotAllowed"),
                            QStringLiteral("Scanning not allowed"));
                    }
                    return m.createReply();
                }
                if (member == QStringLiteral("GetAllAccessPoints")) {
                    QList<QDBusObjectPath> paths;
                    for (const FakeAccessPoint& ap : std::as_const(d.accessPoints)) {
                        paths << QDBusObjectPath(ap.path);
                    }
                    return m.createReply(QVariant::fromValue(paths));
                }
            }
            for (const FakeAccessPoint& ap : std::as_const(d.accessPoints)) {
                if (m.path() == ap.path && member == QStringLiteral("GetAll")) {
                    QVariantMap properties;
                    properties.insert(QStringLiteral("Ssid"), ap.ssid);
                    properties.insert(QStringLiteral("HwAddress"), ap.hwAddress);
                    properties.insert(QStringLiteral("Strength"), QVariant::fromValue(ap.strength));
                    properties.insert(QStringLiteral("Frequency"), QVariant::fromValue(ap.frequency));
                    return m.createReply(properties);
                }
            }
        }
        return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
    }
};

// A private bus daemon for one test, with the fake service on one connection and
// the scanner on another.
class NetworkManagerWifiScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            // The skip leaves SetUp() here with no connections made and no daemon started, but
            // TearDown() still runs and has to cope with that.
            GTEST_SKIP() << "dbus-daemon is not installed; the NetworkManager scanner test did not run";
        }
        // With --nofork the daemon stays our direct child, so that TearDown() can kill it. With
        // --print-address it writes the address of its bus to standard output.
        m_daemon.start(
            daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        ASSERT_TRUE(m_daemon.waitForStarted(5000));
        // A started process has not necessarily printed its address yet, so wait for a whole line
        // before reading.
        ASSERT_TRUE(waitUntil([&] { return m_daemon.canReadLine(); }, 10s));
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        static int counter = 0;
        // Qt keeps connections by name for the whole process, and a name still in use would give
        // back the old connection. The first test gets wy-nm-service-1 and wy-nm-client-1, the
        // next one the same names ending in 2.
        m_serviceName = QStringLiteral("wy-nm-service-%1").arg(++counter);
        m_clientName = QStringLiteral("wy-nm-client-%1").arg(counter);
        service = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, m_serviceName));
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, m_clientName));
        ASSERT_TRUE(service->isConnected());
        ASSERT_TRUE(client->isConnected());
    }

    void publishService()
    {
        // SubPath sends calls for every path below the root to the fake as well, such as
        // /org/freedesktop/NetworkManager/Devices/wlan0. The object is registered before the
        // service name, so whoever sees the name can already get answers.
        ASSERT_TRUE(service->registerVirtualObject(kRoot, &nm, QDBusConnection::SubPath));
        ASSERT_TRUE(service->registerService(kService));
    }

    void TearDown() override
    {
        // Empty when SetUp() was skipped or failed before it connected.
        if (service) {
            service->unregisterObject(kRoot, QDBusConnection::UnregisterTree);
            // Our own references go first, because Qt closes a connection only when the last
            // QDBusConnection referring to it is gone.
            service.reset();
            client.reset();
            QDBusConnection::disconnectFromBus(m_serviceName);
            QDBusConnection::disconnectFromBus(m_clientName);
        }
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }

    static FakeDevice wifi(const QString& name, QList<FakeAccessPoint> accessPoints)
    {
        return FakeDevice {kRoot + QStringLiteral("/Devices/") + name, 2, std::move(accessPoints)};
    }
    static FakeDevice ethernet() { return FakeDevice {kRoot + QStringLiteral("/Devices/eth0"), 1, {}}; }

    FakeNetworkManager nm;
    std::unique_ptr<QDBusConnection> service;
    std::unique_ptr<QDBusConnection> client;

private:
    QProcess m_daemon;
    QString m_serviceName;
    QString m_clientName;
};

TEST_F(NetworkManagerWifiScannerTest, AnswersWhetherAScanCanStart)
{
    {
        NetworkManagerWifiScanner scanner(*client);
        EXPECT_EQ(runTask(scanner.canStartScan(true)), CanStartScan::notSupported); // no NetworkManager yet
    }
    publishService();
    // An Ethernet device alone must give noWifiDevice. The Wi-Fi device is added after the scanner
    // was built, so the second answer is right only if the scanner asks for the devices again.
    nm.devices = {ethernet()};
    NetworkManagerWifiScanner scanner(*client);
    EXPECT_EQ(runTask(scanner.canStartScan(false)), CanStartScan::noWifiDevice);
    nm.devices.append(wifi(QStringLiteral("wlan0"), {}));
    EXPECT_EQ(runTask(scanner.canStartScan(true)), CanStartScan::yes);

    // No connection was ever opened under this name, so the scanner is given one that is not
    // connected.
    NetworkManagerWifiScanner offline(QDBusConnection(QStringLiteral("wy-no-such-connection")));
    EXPECT_EQ(runTask(offline.canStartScan(true)), CanStartScan::notSupported);
}

TEST_F(NetworkManagerWifiScannerTest, RequestsAScanOnEveryWifiDevice)
{
    publishService();
    nm.devices = {ethernet(), wifi(QStringLiteral("wlan0"), {}), wifi(QStringLiteral("wlan1"), {})};
    NetworkManagerWifiScanner scanner(*client);
    EXPECT_TRUE(runTask(scanner.startScan()));
    // The Ethernet device must not be asked. This is checked before the refused scan, which adds
    // its own requests to the same list.
    EXPECT_EQ(nm.scanRequests,
        QStringList({kRoot + QStringLiteral("/Devices/wlan0"), kRoot + QStringLiteral("/Devices/wlan1")}));
    nm.refuseScans = true;
    EXPECT_FALSE(runTask(scanner.startScan()));
}

TEST_F(NetworkManagerWifiScannerTest, DeliversTheAccessPointsOfANewScanResult)
{
    publishService();
    nm.devices = {wifi(QStringLiteral("wlan0"),
        {{kRoot + QStringLiteral("/AccessPoint/1"), "QDX-LM-7F3A", QStringLiteral("AA:BB:CC:00:11:22"), 70, 2437},
            {kRoot + QStringLiteral("/AccessPoint/2"), "Office", QStringLiteral("AA:BB:CC:00:11:33"), 40, 5180}})};
    NetworkManagerWifiScanner scanner(*client);
    QList<QList<WifiAccessPoint>> results;
    QObject::connect(&scanner, &WifiScanner::scannedResults, &scanner,
        [&](const QList<WifiAccessPoint>& points) { results.append(points); });
    // Make sure the scanner's signal subscription has reached the bus.
    ASSERT_EQ(runTask(scanner.canStartScan(true)), CanStartScan::yes);

    // Changes that are not a scan result are not delivered.
    nm.announceScan(*service, nm.devices[0].path, QStringLiteral("org.freedesktop.NetworkManager.Device"),
        QStringLiteral("LastScan"));
    // The signal above has the right property on the wrong interface, this one the right interface
    // with another property. Only the third matches in both.
    nm.announceScan(*service, nm.devices[0].path, kWireless, QStringLiteral("Bitrate"));
    nm.announceScan(*service, nm.devices[0].path, kWireless, QStringLiteral("LastScan"));
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    // Gives a wrongly accepted signal time to produce a second result, which the size check below
    // would then catch.
    testsupport::spinEventLoop(200ms);
    ASSERT_EQ(results.size(), 1);
    ASSERT_EQ(results[0].size(), 2);
    EXPECT_EQ(results[0][0],
        (WifiAccessPoint {QStringLiteral("QDX-LM-7F3A"), QStringLiteral("AA:BB:CC:00:11:22"), 70, 2437}));
    EXPECT_EQ(results[0][1].ssid, QStringLiteral("Office"));
}

} // namespace

#endif
