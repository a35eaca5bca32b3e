#pragma once

#include "discovery/wifi_scanner.h"
#include "model/discovered_device.h"

#include <QList>
#include <QString>

#include <optional>

// A device's own hotspot is named "QDX-" (letter case as written) followed by parts
// separated by "-"; the last part is the device id.
bool isDeviceHotspot(const QString& ssid);

// The device id of a device hotspot's SSID: the last "-" part when it is not empty
// and made only of A-Z and 0-9; nothing otherwise, and nothing for other SSIDs.
std::optional<QString> hotspotDeviceId(const QString& ssid);

// The batch of one scan result: one device (only its id) per device hotspot with a
// valid id, in scan order. Logs the hotspots it keeps, or that none was found.
QList<DiscoveredDevice> hotspotBatch(const QList<WifiAccessPoint>& accessPoints);
