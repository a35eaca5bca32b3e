/*
 * Builds the options the application runs with: the media engine's start function and a callback
 * that registers the areas' pages and views. The registering happens when registerPages is called
 * with a registry and a context, not while the options are built.
 */
#include "client/product_client.h"

#include "ui/account/account_pages.h"
#include "ui/alarms/alarm_pages.h"
#include "ui/device_home/device_home_pages.h"
#include "ui/device_home/media_engine.h"
#include "ui/device_list/device_list_pages.h"
#include "ui/device_settings/device_settings_views.h"
#include "ui/measurement/measurement_views.h"
#include "ui/projects/fusion_pages.h"
#include "ui/projects/projects_pages.h"
#include "ui/targets/target_views.h"
#include "ui/workorders/workorder_pages.h"

AppRunOptions productRunOptions()
{
    AppRunOptions options;
    options.initMediaEngine = initMediaEngine;
    // Captures nothing, so the options may be copied and outlive this call. The last four
    // functions need only the registry.
    options.registerPages = [](PageRegistry& pages, const PageContextPtr& context) {
        registerDeviceHomePages(pages, context);
        registerDeviceListPages(pages, context);
        registerAccountPages(pages, context);
        registerProjectsPages(pages, context);
        registerAlarmPages(pages, context);
        registerWorkorderPages(pages, context);
        registerMeasurementViews(pages);
        registerDeviceSettingsViews(pages);
        registerTargetViews(pages);
        registerFusionViews(pages);
    };
    return options;
}
