#pragma once

#include "ui/device_list/device_list_discovery.h"

#include <QSet>

// The device list's service while no discovery source is wired: the saved devices and
// their edits, republished after every change; a run only reloads the list.
class SavedDevicesDiscovery : public DeviceListDiscovery {
    Q_OBJECT
public:
    using DeviceListDiscovery::DeviceListDiscovery;

    bool isRunning() const override { return m_running; }
    QCoro::Task<> startDiscovery() override;
    void stopDiscovery() override;
    void dispose() override;

    QCoro::Task<> loadSavedDevices() override;
    QCoro::Task<> updateDevicePin(QString deviceId, bool pinned) override;
    QCoro::Task<> updateDeviceName(QString deviceId, QString name) override;
    QCoro::Task<> saveDeviceAndUpdate(QString deviceId, QString name, bool updateName,
                                      std::optional<QString> ipAddress) override;
    QCoro::Task<> removeDevice(QString deviceId) override;
    QCoro::Task<> pauseCloudPlatform() override { co_return; }
    QCoro::Task<> resumeCloudPlatform() override { co_return; }

private:
    bool m_running = false;
    bool m_disposed = false;
    QSet<QString> m_seen;
};
