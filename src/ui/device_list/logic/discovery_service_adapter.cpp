/*
 * Puts the discovery service behind the interface the device list uses. make() builds a service
 * for the chosen sources, the constructor relays its list signal, and the other methods hand their
 * call straight on. The adapter is the only owner of the service, so both end together.
 */
#include "ui/device_list/logic/discovery_service_adapter.h"

#include "core/connectivity_watcher.h"
#include "discovery/device_discovery_service.h"
#include "platform/tb_client_service.h"
#include "storage/database_worker.h"

DiscoveryServiceAdapter::DiscoveryServiceAdapter(std::unique_ptr<DeviceDiscoveryService> service, QObject* parent)
    : DeviceListDiscovery(parent)
    , m_service(std::move(service))
{
    // Signal to signal: a list the service publishes goes out again as devicesChanged, with no
    // slot between.
    connect(m_service.get(), &DeviceDiscoveryService::devicesStream, this, &DeviceListDiscovery::devicesChanged);
}

// Defined here, where DeviceDiscoveryService is a complete type: the header only forward-declares
// it, and unique_ptr needs the full type to delete it.
DiscoveryServiceAdapter::~DiscoveryServiceAdapter() = default;

std::shared_ptr<DeviceListDiscovery> DiscoveryServiceAdapter::make(const ScanSources& sources)
{
    DeviceDiscoveryOptions options;
    options.cloudPlatform = sources.cloudPlatform;
    options.localNetwork = sources.localNetwork;
    options.wifiHotspot = sources.wifiHotspot;
    return std::make_shared<DiscoveryServiceAdapter>(std::make_unique<DeviceDiscoveryService>(
        systemDiscoverySources(options, brenmor_client::TbClientService::instance()),
        SystemConnectivityWatcher::instance(), DatabaseWorker::instance()));
}

bool DiscoveryServiceAdapter::isRunning() const
{
    return m_service->isRunning();
}

// The service's own coroutines guard themselves; each call here keeps the adapter (and
// with it the service) alive through the shared pointer its caller holds.
QCoro::Task<> DiscoveryServiceAdapter::startDiscovery()
{
    // The task is returned, not awaited: this is a plain function, so no coroutine frame here uses
    // the adapter after a suspension.
    return m_service->startDiscovery();
}

void DiscoveryServiceAdapter::stopDiscovery()
{
    m_service->stopDiscovery();
}

void DiscoveryServiceAdapter::dispose()
{
    m_service->dispose();
}

QCoro::Task<> DiscoveryServiceAdapter::loadSavedDevices()
{
    return m_service->loadSavedDevices();
}

QCoro::Task<> DiscoveryServiceAdapter::updateDevicePin(QString deviceId, bool pinned)
{
    // The id was taken by value, so it can be moved on without another copy.
    return m_service->updateDevicePin(std::move(deviceId), pinned);
}

QCoro::Task<> DiscoveryServiceAdapter::updateDeviceName(QString deviceId, QString name)
{
    return m_service->updateDeviceName(std::move(deviceId), std::move(name));
}

QCoro::Task<> DiscoveryServiceAdapter::saveDeviceAndUpdate(
    QString deviceId, QString name, bool updateName, std::optional<QString> ipAddress)
{
    return m_service->saveDeviceAndUpdate(std::move(deviceId), std::move(name), updateName, std::move(ipAddress));
}

QCoro::Task<> DiscoveryServiceAdapter::removeDevice(QString deviceId)
{
    return m_service->removeDevice(std::move(deviceId));
}

QCoro::Task<> DiscoveryServiceAdapter::pauseCloudPlatform()
{
    return m_service->pauseCloudPlatform();
}

QCoro::Task<> DiscoveryServiceAdapter::resumeCloudPlatform()
{
    return m_service->resumeCloudPlatform();
}
