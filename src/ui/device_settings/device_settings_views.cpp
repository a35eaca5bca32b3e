/*
 * Ties each view key of the device page to a function that builds the view from that key's
 * argument. Registering only stores these functions; a view is made when the page asks for it. The
 * tab and the update page are built from the device scope, while the popup and the panels also
 * need an anchor widget to open at.
 */
#include "ui/device_settings/device_settings_views.h"

#include "app/device_page/device_views.h"
#include "kit/popup_wrap.h"
#include "ui/device_settings/cloud_connection_settings.h"
#include "ui/device_settings/ota_update_page.h"
#include "ui/device_settings/setting_camera.h"
#include "ui/device_settings/setting_pwm.h"
#include "ui/device_settings/setting_tab.h"

void registerDeviceSettingsViews(PageRegistry& pages)
{
    pages.set(deviceviews::settingTab,
        [](const SettingTabArg& arg) { return createDeviceSettingTab(arg.scope, arg.navigate); });
    pages.set(deviceviews::otaUpdate, [](const DeviceScope& scope) { return createOtaUpdateSubPage(scope); });
    // The return type is spelled out so that the function yields a plain QWidget pointer, whatever
    // widget type the opener returns.
    pages.set(deviceviews::cloudSettings, [](const CloudSettingsArg& arg) -> QWidget* {
        return showCloudConnectionSettings(arg.anchor, arg.scope, arg.advancedMode);
    });
    pages.set(deviceviews::cameraSettings, [](const CameraSettingsArg& arg) -> QWidget* {
        return openCameraPanel(arg.anchor, arg.scope, arg.cameraId, arg.onSaved);
    });
    pages.set(deviceviews::lightSettings,
        [](const SettingsPanelArg& arg) -> QWidget* { return openSettingPwm(arg.anchor, arg.scope, arg.onSaved); });
    pages.set(deviceviews::watermarkSettings,
        [](const SettingsPanelArg& arg) -> QWidget* { return openWatermarkPanel(arg.anchor, arg.scope, arg.onSaved); });
}
