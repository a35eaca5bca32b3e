#include "ui/device_settings/device_settings_views.h"

#include "app/device_page/neighbour_views.h"
#include "ui/device_settings/cloud_connection_settings.h"
#include "ui/device_settings/ota_update_page.h"
#include "ui/device_settings/setting_camera.h"
#include "ui/device_settings/setting_pwm.h"
#include "ui/device_settings/setting_tab.h"

void registerDeviceSettingsViews()
{
    NeighbourViews& views = neighbourViews();
    views.createSettingTab = [](const DeviceScope& scope, std::function<void(QString)> navigate) -> QWidget* {
        return createDeviceSettingTab(scope, std::move(navigate));
    };
    views.createOtaUpdatePage = [](const DeviceScope& scope) -> QWidget* { return createOtaUpdateSubPage(scope); };
    views.showCloudConnectionSettingPopup = [](QWidget* anchor, const DeviceScope& scope, bool advancedMode) {
        showCloudConnectionSettings(anchor, scope, advancedMode);
    };
    views.openSettingCamera
        = [](QWidget* anchor, const DeviceScope& scope, int cameraId, std::function<void()> onSaved) {
              openCameraPanel(anchor, scope, cameraId, std::move(onSaved));
          };
    views.openLightSettings = [](QWidget* anchor, const DeviceScope& scope, std::function<void()> onSaved) {
        openSettingPwm(anchor, scope, std::move(onSaved));
    };
    views.openWatermarkSettings = [](QWidget* anchor, const DeviceScope& scope, std::function<void()> onSaved) {
        openWatermarkPanel(anchor, scope, std::move(onSaved));
    };
}
