#pragma once

#include "app/device_page/device_home_config.h"
#include "app/device_page/target_choice.h"
#include "app/router/page_registry.h"
#include "app/router/page_routes.h"
#include "model/cruise_filter.h"
#include "model/target_manager_family.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

// The views of the client's other areas that the device page, its settings tab and its
// target managers open: measurement control, sync and export; device settings, cloud
// connection, camera settings and the firmware update; fusion management; the target
// managers of the model families; the cruise point selector and the target picker.
// Each is a route with the argument it is opened with, and the owning area registers
// the view for it in the page registry (its register function). A popup's view opens
// the popup on its anchor and returns it; none is returned when nothing opened (no
// anchor, or a view that only shows a toast).

// A popup of the device page over `anchor`.
struct DevicePopupArg {
    QWidget* anchor = nullptr;
    DeviceScope scope;
};

// The stop confirmation, which stops measurement on every camera of the device;
// `testing` words it for a device in testing mode.
struct StopMeasuringArg {
    QWidget* anchor = nullptr;
    DeviceScope scope;
    bool testing = false;
};

// The device page's "Settings" tab; `navigate` opens a sub-page by its key.
struct SettingTabArg {
    DeviceScope scope;
    std::function<void(QString)> navigate;
};

// The cloud connection settings: with a local base address in a centred popup,
// otherwise only a toast asking to connect to the device's Wi-Fi.
struct CloudSettingsArg {
    QWidget* anchor = nullptr;
    DeviceScope scope;
    bool advancedMode = false;
};

// A settings panel in a centred popup; `onSaved` runs after a successful save.
struct SettingsPanelArg {
    QWidget* anchor = nullptr;
    DeviceScope scope;
    std::function<void()> onSaved;
};

// The settings panel of one camera; `onSaved` runs after a successful save.
struct CameraSettingsArg {
    QWidget* anchor = nullptr;
    DeviceScope scope;
    int cameraId = 0;
    std::function<void()> onSaved;
};

// The target-manager page of a model family.
struct TargetManagerArg {
    DeviceScope scope;
    TargetManagerFamily family = TargetManagerFamily::fixed;
};

// What the history image hands the cruise point selector below it: the choice it shows,
// and where the selector reports a new one.
struct CruiseSelectorLink {
    CruiseChoice current;
    std::function<void(const CruiseChoice&)> chosen;
};

// The cruise point selector below the history image of the motorised models, made as a
// child of `parent`.
struct CruiseSelectorArg {
    DeviceScope scope;
    QWidget* parent = nullptr;
    CruiseSelectorLink link;
};

// The target picker of the chart query row; `picked` gets the confirmed id (not called
// on cancel).
struct TargetPickerArg {
    QWidget* anchor = nullptr;
    QList<TargetChoice> targets;
    std::optional<QString> current;
    std::function<void(QString)> picked;
};

namespace deviceviews {
// The measurement area: the manual start panel, the stop confirmation, the timed
// measurement panel, and the sync and export pages of the overview's bottom panel.
inline const PageRoute<DevicePopupArg> startMeasure {QStringLiteral("device_start_measure")};
inline const PageRoute<StopMeasuringArg> stopMeasuring {QStringLiteral("device_stop_measuring")};
inline const PageRoute<DevicePopupArg> measurementSchedule {QStringLiteral("device_measurement_schedule")};
inline const PageRoute<DeviceScope> measurementSync {QStringLiteral("device_measurement_sync")};
inline const PageRoute<DeviceScope> measurementExport {QStringLiteral("device_measurement_export")};
// The device settings area.
inline const PageRoute<SettingTabArg> settingTab {QStringLiteral("device_setting_tab")};
inline const PageRoute<DeviceScope> otaUpdate {QStringLiteral("device_ota_update")};
inline const PageRoute<CloudSettingsArg> cloudSettings {QStringLiteral("device_cloud_settings")};
inline const PageRoute<CameraSettingsArg> cameraSettings {QStringLiteral("device_camera_settings")};
inline const PageRoute<SettingsPanelArg> lightSettings {QStringLiteral("device_light_settings")};
inline const PageRoute<SettingsPanelArg> watermarkSettings {QStringLiteral("device_watermark_settings")};
// The projects area: the device's fusion list.
inline const PageRoute<DeviceScope> fusionManage {QStringLiteral("device_fusion_manage")};
// The targets area.
inline const PageRoute<TargetManagerArg> targetManager {QStringLiteral("device_target_manager")};
inline const PageRoute<CruiseSelectorArg> cruisePointSelector {QStringLiteral("device_cruise_point_selector")};
inline const PageRoute<TargetPickerArg> targetPicker {QStringLiteral("device_target_picker")};
} // namespace deviceviews

// The keys of every route above.
QStringList deviceViewRouteKeys();

// The view of `route` for `arg` from the application's registry; none (and a warning)
// when no area registered one.
template <typename Arg> QWidget* openDeviceView(const PageRoute<Arg>& route, const std::type_identity_t<Arg>& arg)
{
    return PageRegistry::instance().open(route, arg);
}

// The name of a view in the active language.
using ViewName = std::function<QString()>;

// A full page with the device app bar (title and back arrow) above `body`.
QWidget* createDeviceSubPage(const DeviceScope& scope, const ViewName& title, QWidget* body);
