#pragma once

#include "model/discovered_device.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The sources a discovery run uses.
struct ScanSources {
    bool localNetwork = true;
    bool wifiHotspot = false;
    bool cloudPlatform = true;

    bool operator==(const ScanSources&) const = default;
};

// What the device list needs of the discovery service: the list of saved devices as it
// is republished after every change, starting and stopping a run, the edits of saved
// devices, and pausing the platform source while a device is open. Every edit fails
// with the store's error and then publishes nothing.
class DeviceListDiscovery : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isRunning() const = 0;
    // Nothing when a run is already going.
    virtual QCoro::Task<> startDiscovery() = 0;
    // The shown list stays; batches that still arrive are ignored.
    virtual void stopDiscovery() = 0;
    // Stops and closes the list; nothing is published afterwards.
    virtual void dispose() = 0;

    virtual QCoro::Task<> loadSavedDevices() = 0;
    virtual QCoro::Task<> updateDevicePin(QString deviceId, bool pinned) = 0;
    virtual QCoro::Task<> updateDeviceName(QString deviceId, QString name) = 0;
    virtual QCoro::Task<> saveDeviceAndUpdate(
        QString deviceId, QString name, bool updateName, std::optional<QString> ipAddress)
        = 0;
    virtual QCoro::Task<> removeDevice(QString deviceId) = 0;
    virtual QCoro::Task<> pauseCloudPlatform() = 0;
    virtual QCoro::Task<> resumeCloudPlatform() = 0;

signals:
    // The whole list, after every change.
    void devicesChanged(const QList<DiscoveredDevice>& devices);
};

// Builds a service for the chosen sources.
using DeviceListDiscoveryFactory = std::function<std::shared_ptr<DeviceListDiscovery>(const ScanSources&)>;
