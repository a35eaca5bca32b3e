/*
 * Talks to NetworkManager over D-Bus through one awaitable helper, call(), which turns error
 * replies into DBusCallError. A property change on a Wi-Fi device starts a delivery round that
 * lists the Wi-Fi devices, reads the properties of their access points and emits one combined
 * list. startScan only asks for scans; their results come back through that same property change.
 * Two flags keep delivery rounds from overlapping. After a wait the coroutines use only locals and
 * copies, except deliver, which checks that the scanner still exists.
 */
#if defined(__linux__)

#include "discovery/network_manager_wifi_scanner.h"

#include "core/log.h"

#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <stdexcept>

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kRootPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kDevice = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kWireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString kAccessPoint = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr uint kDeviceTypeWifi = 2;

// Keeps the D-Bus error name apart from the text of what(), so that canStartScan can tell an
// absent service from other failures.
class DBusCallError : public std::runtime_error {
public:
    DBusCallError(const QString& name, const QString& message)
        : std::runtime_error((name + QStringLiteral(": ") + message).toStdString())
        , errorName(name)
    {
    }
    QString errorName;
};

QCoro::Task<QDBusMessage> call(
    QDBusConnection bus, QString path, QString interface, QString method, QVariantList arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    // Waited for through the watcher's signal: the client needs no D-Bus coroutine library
    // of its own for the few calls of a scan.
    QDBusPendingCallWatcher watcher(bus.asyncCall(message));
    if (!watcher.isFinished()) {
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    }
    const QDBusMessage reply = watcher.reply();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throw DBusCallError(reply.errorName(), reply.errorMessage());
    }
    co_return reply;
}

QVariant firstArgument(const QDBusMessage& reply)
{
    const QVariantList args = reply.arguments();
    return args.isEmpty() ? QVariant() : args.first();
}

QList<QDBusObjectPath> objectPaths(const QVariant& value)
{
    return qdbus_cast<QList<QDBusObjectPath>>(value);
}

// Properties.Get returns its value inside a D-Bus variant, and converting that wrapper straight to
// a number would give 0. A value that is not wrapped comes back unchanged.
QVariant unwrap(const QVariant& value)
{
    if (value.canConvert<QDBusVariant>()) {
        return value.value<QDBusVariant>().variant();
    }
    return value;
}

QString ssidText(const QByteArray& ssid)
{
    // SSIDs are bytes; nearly all are UTF-8, and the device hotspots are ASCII.
    return QString::fromUtf8(ssid);
}

} // namespace

NetworkManagerWifiScanner::NetworkManagerWifiScanner(QObject* parent)
    : NetworkManagerWifiScanner(QDBusConnection::systemBus(), parent)
{
}

NetworkManagerWifiScanner::NetworkManagerWifiScanner(const QDBusConnection& bus, QObject* parent)
    : WifiScanner(parent)
    , m_bus(bus)
{
    // Without a bus nothing is subscribed, canStartScan answers notSupported and startScan answers
    // false. The slot is found by its text signature at run time, so a change of its name or
    // parameter types in the header must be repeated here.
    if (m_bus.isConnected()) {
        // Any object of the service: the Wi-Fi devices are not known yet and may come and go.
        m_bus.connect(kService, QString(), kProperties, QStringLiteral("PropertiesChanged"), this,
            SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    }
}

// Asks for the device list and then for the type of each device, one call after another: five
// devices cost six round trips. An error in any of these calls passes to the caller.
QCoro::Task<QList<QDBusObjectPath>> NetworkManagerWifiScanner::wifiDevices(QDBusConnection bus)
{
    const QDBusMessage devicesReply
        = co_await call(bus, kRootPath, kManager, QStringLiteral("GetDevices"), QVariantList());
    const QList<QDBusObjectPath> devices = objectPaths(firstArgument(devicesReply));
    QList<QDBusObjectPath> wifi;
    for (const QDBusObjectPath& device : devices) {
        QVariantList arguments;
        arguments << kDevice << QStringLiteral("DeviceType");
        const QDBusMessage typeReply = co_await call(bus, device.path(), kProperties, QStringLiteral("Get"), arguments);
        if (unwrap(firstArgument(typeReply)).toUInt() == kDeviceTypeWifi) {
            wifi.append(device);
        }
    }
    co_return wifi;
}

QCoro::Task<CanStartScan> NetworkManagerWifiScanner::canStartScan(bool askPermissions)
{
    // NetworkManager decides on each scan request itself (through its own policy),
    // so there is nothing to ask for ahead of it.
    Q_UNUSED(askPermissions);
    if (!m_bus.isConnected()) {
        co_return CanStartScan::notSupported;
    }
    QList<QDBusObjectPath> devices;
    try {
        devices = co_await wifiDevices(m_bus);
    } catch (const DBusCallError& e) {
        // Both names mean that nobody owns the service name on the bus. Any other error is logged
        // and counts as failed.
        if (e.errorName == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
            || e.errorName == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            co_return CanStartScan::notSupported;
        }
        debugLog(QStringLiteral("NetworkManager: ") + QString::fromUtf8(e.what()));
        co_return CanStartScan::failed;
    }
    co_return devices.isEmpty() ? CanStartScan::noWifiDevice : CanStartScan::yes;
}

QCoro::Task<bool> NetworkManagerWifiScanner::startScan()
{
    if (!m_bus.isConnected()) {
        co_return false;
    }
    // A copy, because the scanner may be deleted while the coroutine waits; m_bus is not read
    // after this.
    const QDBusConnection bus = m_bus;
    const QList<QDBusObjectPath> devices = co_await wifiDevices(bus);
    bool requested = false;
    for (const QDBusObjectPath& device : devices) {
        try {
            QVariantList arguments;
            // RequestScan takes one map of options. It is empty here but still has to be sent to
            // match the method's signature.
            arguments << QVariant(QVariantMap());
            co_await call(bus, device.path(), kWireless, QStringLiteral("RequestScan"), arguments);
            requested = true;
        } catch (const DBusCallError& e) {
            debugLog(QStringLiteral("NetworkManager RequestScan: ") + QString::fromUtf8(e.what()));
        }
    }
    co_return requested;
}

void NetworkManagerWifiScanner::onPropertiesChanged(
    const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    Q_UNUSED(invalidated);
    // The subscription covers the whole service, so changes of other objects and interfaces arrive
    // here too and are dropped.
    if (interface != kWireless
        || (!changed.contains(QStringLiteral("LastScan")) && !changed.contains(QStringLiteral("AccessPoints")))) {
        return;
    }
    // Changes during a round are merged: three of them set the flag once and cause one more round,
    // not three.
    if (m_delivering) {
        m_deliverAgain = true;
        return;
    }
    // Not awaited: the task runs at once up to its first real wait, so m_delivering is set before
    // this slot returns.
    deliver(QPointer<NetworkManagerWifiScanner>(this));
}

QCoro::Task<QList<WifiAccessPoint>> NetworkManagerWifiScanner::accessPoints(QDBusConnection bus)
{
    QList<WifiAccessPoint> result;
    const QList<QDBusObjectPath> devices = co_await wifiDevices(bus);
    for (const QDBusObjectPath& device : devices) {
        // An error here, unlike one for a single access point below, ends the whole round; deliver
        // logs it and emits nothing for that round.
        const QDBusMessage listReply
            = co_await call(bus, device.path(), kWireless, QStringLiteral("GetAllAccessPoints"), QVariantList());
        const QList<QDBusObjectPath> points = objectPaths(firstArgument(listReply));
        for (const QDBusObjectPath& point : points) {
            QDBusMessage propertiesReply;
            try {
                QVariantList arguments;
                arguments << kAccessPoint;
                propertiesReply = co_await call(bus, point.path(), kProperties, QStringLiteral("GetAll"), arguments);
            } catch (const DBusCallError&) {
                continue; // the access point went away meanwhile
            }
            const QVariantMap properties = qdbus_cast<QVariantMap>(firstArgument(propertiesReply));
            WifiAccessPoint ap;
            ap.ssid = ssidText(unwrap(properties.value(QStringLiteral("Ssid"))).toByteArray());
            ap.bssid = unwrap(properties.value(QStringLiteral("HwAddress"))).toString();
            ap.signalLevel = static_cast<int>(unwrap(properties.value(QStringLiteral("Strength"))).toUInt());
            ap.frequency = static_cast<int>(unwrap(properties.value(QStringLiteral("Frequency"))).toUInt());
            result.append(ap);
        }
    }
    co_return result;
}

// Repeats until no change came in during the last round. The QPointer becomes null when the
// scanner is deleted, so it is checked after the wait and again after the emit, where a receiver
// may have deleted it.
QCoro::Task<> NetworkManagerWifiScanner::deliver(QPointer<NetworkManagerWifiScanner> self)
{
    self->m_delivering = true;
    do {
        // Cleared before the lists are read: a change that arrives during the reading sets it
        // again, whereas clearing it afterwards would lose that change.
        self->m_deliverAgain = false;
        const QDBusConnection bus = self->m_bus;
        QList<WifiAccessPoint> points;
        bool ok = true;
        try {
            points = co_await accessPoints(bus);
        } catch (const std::exception& e) {
            ok = false;
            debugLog(QStringLiteral("NetworkManager access points: ") + QString::fromUtf8(e.what()));
        }
        if (!self) {
            co_return;
        }
        if (ok) {
            emit self->scannedResults(points);
        }
    } while (self && self->m_deliverAgain);
    if (self) {
        self->m_delivering = false;
    }
}

#endif
