#include "app/app_run.h"
#include "app/startup/font_warm_up.h"
#include "ui/account/account_pages.h"
#include "ui/alarms/project_alarm_config_page.h"
#include "ui/device_home/device_home_pages.h"
#include "ui/device_home/media_engine.h"
#include "ui/device_list/device_list_pages.h"
#include "ui/device_settings/device_settings_views.h"
#include "ui/measurement/measurement_views.h"
#include "ui/projects/fusion_pages.h"
#include "ui/projects/projects_pages.h"
#include "ui/targets/target_views.h"
#include "ui/workorders/workorder_pages.h"

#include <QApplication>

int main(int argc, char** argv)
{
    startFontWarmUp();
    // The sign-in page's browser shares the application's OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    registerMeasurementViews();
    registerDeviceSettingsViews();
    registerTargetViews();
    registerFusionViews();
    projectNeighbourPages().alarmConfig = makeProjectAlarmConfigPage;
    AppRunOptions options;
    options.initMediaEngine = initMediaEngine;
    options.registerPages = [](PageRegistry& pages) {
        registerDeviceHomePages(pages);
        registerDeviceListPages(pages);
        registerAccountPages(pages);
        registerProjectsPages(pages);
        registerWorkorderPages(pages);
    };
    return runClient(app, options);
}
