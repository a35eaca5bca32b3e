/*
 * Builds the icon, colour and label tables from which the app bar draws run states and signal
 * levels. Labels are read from the active language while a table is built, so an entry kept across
 * a language change would still show the old words.
 */
#include "app/device_page/device_status_view_model.h"

#include "app/l10n/app_l10n.h"
#include "kit/kit_colors.h"

QList<StatusItem> getStatusList()
{
    const AppL10n& t = AppL10n::current();
    return {
        {WyDeviceStatus::idle, HomeIcon::pauseCircle, kitColor(KitColor::indicatorOff), t.statusIdle()},
        {WyDeviceStatus::initializing, HomeIcon::sync, kitColor(KitColor::statusInitializing), t.statusInitializing()},
        {WyDeviceStatus::testing, HomeIcon::flask, kitColor(KitColor::statusTesting), t.statusTesting()},
        {WyDeviceStatus::measuring, HomeIcon::monitorHeart, kitColor(KitColor::indicatorOk), t.statusMeasuring()},
        {WyDeviceStatus::accuracyCalibration, HomeIcon::buildCircle, kitColor(KitColor::statusCalibrating),
            t.statusCalibrating()},
    };
}

StatusItem findStatusItem(WyDeviceStatus status)
{
    const QList<StatusItem> items = getStatusList();
    for (const StatusItem& item : items) {
        if (item.status == status) {
            return item;
        }
    }
    // The table is fixed and starts with idle, so there is a first entry to return.
    return items.first();
}

QList<SignalQualityItem> getSignalQualityList()
{
    const AppL10n& t = AppL10n::current();
    // The app bar indexes this list with the result of signalLevelOf, 0 to 2, so the order and
    // number of rows must match that range.
    return {
        {HomeIcon::signalBars1, kitColor(KitColor::indicatorError), t.signalQualityLow()},
        {HomeIcon::signalBars2, kitColor(KitColor::signalMedium), t.signalQualityMedium()},
        {HomeIcon::signalBars3, kitColor(KitColor::indicatorOk), t.signalQualityHigh()},
    };
}
