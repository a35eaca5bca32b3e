#pragma once

// Linux only: the Wi-Fi scanner over NetworkManager's D-Bus interface.
#if defined(__linux__)

#include "discovery/wifi_scanner.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QPointer>
#include <QVariantMap>

// Scans through NetworkManager on the system bus (tests pass a bus of their own).
// Every Wi-Fi device of NetworkManager counts; a new scan result of any of them
// (its "LastScan" or "AccessPoints" property changes) delivers the access points
// of all of them. All calls are asynchronous.
class NetworkManagerWifiScanner : public WifiScanner {
    Q_OBJECT
public:
    explicit NetworkManagerWifiScanner(QObject* parent = nullptr);
    explicit NetworkManagerWifiScanner(const QDBusConnection& bus, QObject* parent = nullptr);

    QCoro::Task<CanStartScan> canStartScan(bool askPermissions) override;
    QCoro::Task<bool> startScan() override;

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    static QCoro::Task<QList<QDBusObjectPath>> wifiDevices(QDBusConnection bus);
    static QCoro::Task<QList<WifiAccessPoint>> accessPoints(QDBusConnection bus);
    static QCoro::Task<> deliver(QPointer<NetworkManagerWifiScanner> self);

    QDBusConnection m_bus;
    bool m_delivering = false;
    bool m_deliverAgain = false;
};

#endif
