/*
 * Ties the device page's view keys to functions that open the measurement views. The panels and
 * the stop dialog are opened at the caller's anchor, while sync and export are built as new pages
 * and returned.
 */
#include "ui/measurement/measurement_views.h"

#include "app/device_page/device_views.h"
#include "ui/measurement/measurement_export.h"
#include "ui/measurement/measurement_start_panel.h"
#include "ui/measurement/measurement_sync.h"
#include "ui/measurement/schedule_panel.h"

void registerMeasurementViews(PageRegistry& pages)
{
    pages.set(deviceviews::startMeasure,
        [](const DevicePopupArg& arg) { return openMeasurementStartPanel(arg.anchor, arg.scope); });
    pages.set(deviceviews::stopMeasuring,
        [](const StopMeasuringArg& arg) { return openStopMeasuringDialog(arg.anchor, arg.scope, arg.testing); });
    pages.set(deviceviews::measurementSchedule,
        [](const DevicePopupArg& arg) { return openMeasurementSchedulePanel(arg.anchor, arg.scope); });
    // The page is created without a parent, so the caller has to take ownership of it.
    pages.set(
        deviceviews::measurementSync, [](const DeviceScope& scope) -> QWidget* { return new MeasurementSync(scope); });
    pages.set(deviceviews::measurementExport,
        [](const DeviceScope& scope) -> QWidget* { return new MeasurementExport(scope); });
}
