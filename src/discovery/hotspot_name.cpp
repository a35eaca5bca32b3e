/*
 * Recognises device hotspots by the prefix of their SSID and turns those with a well-formed last
 * part into devices that carry only an id.
 */
#include "discovery/hotspot_name.h"

#include "core/log.h"

#include <algorithm>

namespace {

const QString kPrefix = QStringLiteral("QDX-");

bool isIdCharacter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

} // namespace

bool isDeviceHotspot(const QString& ssid)
{
    return ssid.startsWith(kPrefix, Qt::CaseSensitive);
}

std::optional<QString> hotspotDeviceId(const QString& ssid)
{
    if (!isDeviceHotspot(ssid)) {
        return std::nullopt;
    }
    // "QDX-A1-7F3B" gives "7F3B". "QDX-" splits into "QDX" and an empty part, which is refused, as
    // is "QDX-7f3b" for its lower-case letters.
    const QString last = ssid.split(QLatin1Char('-')).constLast();
    if (last.isEmpty() || !std::all_of(last.cbegin(), last.cend(), isIdCharacter)) {
        return std::nullopt;
    }
    return last;
}

QList<DiscoveredDevice> hotspotBatch(const QList<WifiAccessPoint>& accessPoints)
{
    QList<WifiAccessPoint> kept;
    for (const WifiAccessPoint& ap : accessPoints) {
        if (isDeviceHotspot(ap.ssid)) {
            kept.append(ap);
        }
    }
    QList<DiscoveredDevice> batch;
    if (kept.isEmpty()) {
        debugLog(QStringLiteral("no QDX- hotspot found"));
        return batch;
    }
    for (const WifiAccessPoint& ap : std::as_const(kept)) {
        debugLog(QStringLiteral("QDX hotspot: ssid=") + ap.ssid);
        // A hotspot without a valid id is logged but adds no device, so the batch can be empty
        // even when hotspots were found.
        if (const auto id = hotspotDeviceId(ap.ssid)) {
            DiscoveredDevice device;
            device.id = *id;
            batch.append(device);
        }
    }
    return batch;
}
