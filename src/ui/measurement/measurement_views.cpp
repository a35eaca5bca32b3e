#include "ui/measurement/measurement_views.h"

#include "app/device_page/neighbour_views.h"
#include "ui/measurement/measurement_export.h"
#include "ui/measurement/measurement_start_panel.h"
#include "ui/measurement/measurement_sync.h"
#include "ui/measurement/schedule_panel.h"

void registerMeasurementViews()
{
    NeighbourViews& views = neighbourViews();
    views.startMeasure = [](QWidget* anchor, const DeviceScope& scope) { openMeasurementStartPanel(anchor, scope); };
    views.stopMeasuring = [](QWidget* anchor, const DeviceScope& scope, bool testing) {
        openStopMeasuringDialog(anchor, scope, testing);
    };
    views.showMeasurementSchedulePanel
        = [](QWidget* anchor, const DeviceScope& scope) { openMeasurementSchedulePanel(anchor, scope); };
    views.createMeasurementSync = [](const DeviceScope& scope) -> QWidget* { return new MeasurementSync(scope); };
    views.createMeasurementExport = [](const DeviceScope& scope) -> QWidget* { return new MeasurementExport(scope); };
}
