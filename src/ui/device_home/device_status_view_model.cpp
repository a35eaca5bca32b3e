/*
 * Turns device statuses and signal quality levels into what the views draw: an icon, a colour and
 * a translated label. The tables are built anew on each call, so their labels come from the
 * language current at that moment.
 */
#include "ui/device_home/device_status_view_model.h"

#include "app/l10n/app_l10n.h"

QList<StatusItem> getStatusList()
{
    const AppL10n& t = AppL10n::current();
    return {
        {WyDeviceStatus::idle, HomeIcon::pauseCircle, QColor(0xFF9E9E9E), t.statusIdle()},
        {WyDeviceStatus::initializing, HomeIcon::sync, QColor(0xFFFF9800), t.statusInitializing()},
        {WyDeviceStatus::testing, HomeIcon::flask, QColor(0xFF9C27B0), t.statusTesting()},
        {WyDeviceStatus::measuring, HomeIcon::monitorHeart, QColor(0xFF4CAF50), t.statusMeasuring()},
        {WyDeviceStatus::accuracyCalibration, HomeIcon::buildCircle, QColor(0xFFF9A825), t.statusCalibrating()},
    };
}

// Searches the table in order. A status without an entry falls back to the first one, so idle must
// stay at the top.
StatusItem findStatusItem(WyDeviceStatus status)
{
    const QList<StatusItem> items = getStatusList();
    for (const StatusItem& item : items) {
        if (item.status == status) {
            return item;
        }
    }
    return items.first();
}

QList<SignalQualityItem> getSignalQualityList()
{
    const AppL10n& t = AppL10n::current();
    return {
        {HomeIcon::signalBars1, QColor(0xFFF44336), t.signalQualityLow()},
        {HomeIcon::signalBars2, QColor(0xFF2196F3), t.signalQualityMedium()},
        {HomeIcon::signalBars3, QColor(0xFF4CAF50), t.signalQualityHigh()},
    };
}
