/*
 * Ties the device area's routes to functions that make their pages; the device page's function
 * holds its own copy of the context pointer for later visits.
 */
#include "ui/device_home/device_home_pages.h"

#include "app/router/page_registry.h"
#include "app/router/router.h"
#include "ui/device_home/device_overview.h"
#include "ui/device_home/video_player.h"

void registerDeviceHomePages(PageRegistry& pages, const PageContextPtr& context)
{
    pages.set(QStringLiteral("wy_device_video"),
        [](const RouteMatch& match) { return new VideoPlayer(match.extra.toString()); });
    pages.set(pageroutes::devicePage,
        [context](const DiscoveredDevice& device) { return makeDeviceHomePage(context, device); });
}
