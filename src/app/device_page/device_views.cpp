/*
 * Lists the route keys of the device views and builds the common frame of a sub-page, with the app
 * bar above the given body.
 */
#include "app/device_page/device_views.h"

#include "app/device_page/home_app_bar.h"
#include "app/l10n/app_localizer.h"
#include "kit/kit_resources.h"

#include <QVBoxLayout>

// Kept by hand beside the routes in the header: a new route is missing here until its key is
// added.
QStringList deviceViewRouteKeys()
{
    using namespace deviceviews;
    return {startMeasure.key, stopMeasuring.key, measurementSchedule.key, measurementSync.key, measurementExport.key,
        settingTab.key, otaUpdate.key, cloudSettings.key, cameraSettings.key, lightSettings.key, watermarkSettings.key,
        fusionManage.key, targetManager.key, cruisePointSelector.key, targetPicker.key};
}

QWidget* createDeviceSubPage(const DeviceScope& scope, const ViewName& title, QWidget* body)
{
    // Made without a parent, so the caller takes ownership; the bar and `body` become its children
    // and go with it.
    auto* page = new QWidget();
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, KitResources::style().background);
    page->setPalette(pal);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new HomeAppBar(scope.forSubPage(), title(), true, page);
    AppLocalizer::bind(bar, [bar, title] { bar->setTitle(title()); });
    column->addWidget(bar);
    body->setParent(page);
    column->addWidget(body, 1);
    return page;
}
