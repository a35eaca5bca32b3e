#pragma once

#include "model/discovered_device.h"

#include <QList>
#include <QString>

// The text a search query is matched against: the device's name (its id when it has
// no name), address, id and model, joined without separators and lower-cased.
QString deviceSearchText(const DiscoveredDevice& device);

// The name a device is shown by: its name, or its id when the name is absent or empty.
QString deviceDisplayName(const DiscoveredDevice& device);

// The devices whose search text contains the lower-cased query (not trimmed), in list
// order; an empty query keeps every device.
QList<DiscoveredDevice> filterDevices(const QList<DiscoveredDevice>& devices, const QString& query);
