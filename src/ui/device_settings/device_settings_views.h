#pragma once

class PageRegistry;

// Registers the device settings views the device page opens: the "Settings" tab, the
// firmware update page, the cloud connection popup and the camera, fill-light and
// watermark settings panels.
void registerDeviceSettingsViews(PageRegistry& pages);
