#pragma once

#include "model/discovered_device.h"

#include <QCoroTask>
#include <QWidget>

// Stands in for the device page until it is built: the device's name in the app bar,
// a back arrow that closes it, and its id.
class DevicePagePlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit DevicePagePlaceholder(const DiscoveredDevice& device, QWidget* parent = nullptr);

    const QString& deviceId() const { return m_deviceId; }

private:
    QString m_deviceId;
};

// Pushes the page of a device over the current page and completes once it has been
// closed (at once when there is no router).
QCoro::Task<> openDevicePage(DiscoveredDevice device);
