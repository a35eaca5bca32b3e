#pragma once

#include "app/pages/page_context.h"

class PageRegistry;

// Registers the device area's pages for their routes: "wy_device_video" plays the
// stream address handed to the route, pageroutes::devicePage is a device's page.
void registerDeviceHomePages(PageRegistry& pages, const PageContextPtr& context);
