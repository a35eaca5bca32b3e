#pragma once

#include "ui/device_list/logic/device_list_discovery.h"

#include <memory>

class DeviceDiscoveryService;

// The device list's view of the discovery service: forwards every call and the
// published lists of the service it owns.
class DiscoveryServiceAdapter : public DeviceListDiscovery {
    Q_OBJECT
public:
    explicit DiscoveryServiceAdapter(std::unique_ptr<DeviceDiscoveryService> service, QObject* parent = nullptr);
    ~DiscoveryServiceAdapter() override;

    // The product's service for the chosen sources.
    static std::shared_ptr<DeviceListDiscovery> make(const ScanSources& sources);

    DeviceDiscoveryService* service() const { return m_service.get(); }

    bool isRunning() const override;
    QCoro::Task<> startDiscovery() override;
    void stopDiscovery() override;
    void dispose() override;
    QCoro::Task<> loadSavedDevices() override;
    QCoro::Task<> updateDevicePin(QString deviceId, bool pinned) override;
    QCoro::Task<> updateDeviceName(QString deviceId, QString name) override;
    QCoro::Task<> saveDeviceAndUpdate(
        QString deviceId, QString name, bool updateName, std::optional<QString> ipAddress) override;
    QCoro::Task<> removeDevice(QString deviceId) override;
    QCoro::Task<> pauseCloudPlatform() override;
    QCoro::Task<> resumeCloudPlatform() override;

private:
    std::unique_ptr<DeviceDiscoveryService> m_service;
};
