/*
 * Turns devices into display and search text and filters a list by substring, with case ignored on
 * both sides.
 */
#include "ui/device_list/logic/device_search.h"

QString deviceDisplayName(const DiscoveredDevice& device)
{
    return device.name && !device.name->isEmpty() ? *device.name : device.id;
}

QString deviceSearchText(const DiscoveredDevice& device)
{
    // Only an absent name is replaced by the id here.
    const QString name = device.name ? *device.name : device.id;
    return (name + device.ipAddress.value_or(QString()) + device.id + device.model.value_or(QString())).toLower();
}

QList<DiscoveredDevice> filterDevices(const QList<DiscoveredDevice>& devices, const QString& query)
{
    if (query.isEmpty()) {
        return devices;
    }
    const QString needle = query.toLower();
    QList<DiscoveredDevice> matching;
    for (const DiscoveredDevice& device : devices) {
        if (deviceSearchText(device).contains(needle)) {
            matching.append(device);
        }
    }
    return matching;
}
