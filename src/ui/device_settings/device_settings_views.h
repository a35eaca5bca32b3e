#pragma once

// Supplies the device page with the device settings: the "Settings" tab, the firmware
// update page, the cloud connection popup and the camera settings panel. Called once
// when the client is put together, before the first device page opens.
void registerDeviceSettingsViews();
