#pragma once

class PageRegistry;

// Registers the device area's pages for their routes: "wy_device_video" plays the
// stream address handed to the route.
void registerDeviceHomePages(PageRegistry& pages);
