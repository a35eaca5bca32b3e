#pragma once

#include "core/connectivity_watcher.h"
#include "discovery/discovery_service.h"
#include "model/discovered_device.h"
#include "storage/device_database.h"
#include "storage/wy_device_repository.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <array>
#include <memory>
#include <optional>

// Which sources a DeviceDiscoveryService drives.
struct DeviceDiscoveryOptions {
    bool cloudPlatform = true;
    bool localNetwork = true; // DNS-SD lookup and gateway probe
    bool wifiHotspot = false;
};

// The sources a DeviceDiscoveryService drives; a null one is absent.
struct DiscoverySources {
    std::unique_ptr<DiscoveryService> mdnsLookup;
    std::unique_ptr<DiscoveryService> httpConnect;
    std::unique_ptr<DiscoveryService> wifiHotspot;
    std::unique_ptr<DiscoveryService> cloudPlatform;
};

namespace brenmor_client {
class TbClientService;
}

// The chosen sources over the system's network and Wi-Fi scanner, the platform source
// over `login` (which must outlive them).
DiscoverySources systemDiscoverySources(const DeviceDiscoveryOptions& options, brenmor_client::TbClientService& login);

// The device list's model: the table of saved devices, published whole after every
// change. Each batch of a discovery source is first saved into the table (a new
// device inserted, a known one merged into its row) and then the table is read back
// and published once; the edits of the list page (pin, rename, save by hand, delete)
// publish the same way. A device stays listed until it is deleted.
//
// The sources: the DNS-SD lookup and the gateway probe (the local-network sources),
// the Wi-Fi hotspot scan and the platform's device list. A connectivity change while
// discovery runs restarts the first three; the platform source runs on its own and
// is paused while a device page is open.
class DeviceDiscoveryService : public QObject {
    Q_OBJECT
public:
    using Options = DeviceDiscoveryOptions;
    using Sources = DiscoverySources;

    // Drives the sources (systemDiscoverySources for the system's), follows
    // `connectivity` and keeps the table on `worker` (the database worker); both must
    // outlive the service. Nothing starts yet.
    DeviceDiscoveryService(
        Sources sources, ConnectivityWatcher& connectivity, DatabaseWorker& worker, QObject* parent = nullptr);
    ~DeviceDiscoveryService() override;

    bool isRunning() const { return m_running; }
    bool isDisposed() const { return m_disposed; }

    // Publishes the saved devices, then starts the sources one after another (a source
    // that fails to start is logged and the others start all the same) and follows
    // connectivity changes. Does nothing while running.
    QCoro::Task<> startDiscovery();
    // Stops every source without waiting. The published list stays; batches that
    // still arrive are ignored.
    void stopDiscovery();
    // Stops, disposes the sources and ends publishing for good.
    void dispose();

    // Reads the saved devices and publishes them; a failure is logged and publishes
    // nothing.
    QCoro::Task<> loadSavedDevices();

    // The edits of the list page; each publishes the list afterwards. A database
    // failure reaches the caller, and nothing is published then.
    QCoro::Task<> updateDevicePin(QString deviceId, bool pinned);
    QCoro::Task<> updateDeviceName(QString deviceId, QString name);
    // Saves a device by hand under the id as given, with the name (stored over an
    // existing one only with `updateName`) and the address when one is given. An id
    // that cannot name the device's folder is refused (UnsafePathComponentError).
    QCoro::Task<> saveDeviceAndUpdate(
        QString deviceId, QString name, bool updateName, std::optional<QString> ipAddress = std::nullopt);
    QCoro::Task<> removeDevice(QString deviceId);

    // Stops the platform source (while a device page is open).
    QCoro::Task<> pauseCloudPlatform();
    // Starts the platform source again, only while discovery runs.
    QCoro::Task<> resumeCloudPlatform();

    // The sources in start order: DNS-SD lookup, gateway probe, hotspot scan,
    // platform (null when absent).
    DiscoveryService* mdnsLookup() const { return m_sources[0].get(); }
    DiscoveryService* httpConnect() const { return m_sources[1].get(); }
    DiscoveryService* wifiHotspot() const { return m_sources[2].get(); }
    DiscoveryService* cloudPlatform() const { return m_sources[3].get(); }

signals:
    // Every publication is the complete list of saved devices, in list order.
    void devicesStream(const QList<DiscoveredDevice>& devices);

private:
    using Self = QPointer<DeviceDiscoveryService>;

    void subscribeSources();
    void onBatch(const QList<DiscoveredDevice>& batch);
    void onConnectivityChanged(const QList<ConnectivityKind>& kinds);
    void publishDevices(const QList<DiscoveredDevice>& devices);
    bool runs(quint64 run) const { return m_running && m_run == run; }

    static QCoro::Task<> load(Self self);
    static QCoro::Task<> start(Self self);
    static QCoro::Task<> merge(Self self, QList<DiscoveredDevice> batch);
    static QCoro::Task<> restartSources(Self self, quint64 run);
    static QCoro::Task<> startLogged(QPointer<DiscoveryService> source, QString failure);
    static QCoro::Task<> publishAfter(Self self, QCoro::Task<> edit);

    DeviceDatabase m_database;
    WyDeviceRepository m_devices;
    QSet<QString> m_seen; // ids saved since discovery was last started
    QPointer<ConnectivityWatcher> m_connectivity;
    std::array<std::unique_ptr<DiscoveryService>, 4> m_sources;
    std::array<QMetaObject::Connection, 4> m_sourceSubscriptions;
    QMetaObject::Connection m_connectivitySubscription;
    bool m_running = false;
    quint64 m_run = 0; // raised by every start and stop
    bool m_disposed = false;
};
