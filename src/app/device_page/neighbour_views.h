#pragma once

#include "app/device_page/device_home_config.h"
#include "app/device_page/target_choice.h"
#include "model/cruise_filter.h"
#include "model/target_manager_family.h"

#include <QString>
#include <QWidget>

#include <functional>

// The views of the client's other areas that the device page opens: measurement
// control, sync and export; device settings, cloud connection, camera settings and the
// firmware update; fusion management; the target managers of the model families; the
// cruise point selector. Until those areas are built each stands in as a view that
// names itself and says it is not available yet (or, for a control inside a view, an
// inactive control with its label). Each takes the device page's scope.
//
// The areas above the device page supply their views through `neighbourViews()` when
// the client is put together (each area's register function, called from main); a view
// left empty there keeps its stand-in.

// The manual measurement start panel, in a centred popup; returns at once.
void startMeasure(QWidget* anchor, const DeviceScope& scope);
// The stop confirmation, which stops measurement on every camera of the device;
// `testing` words it for a device in testing mode.
void stopMeasuring(QWidget* anchor, const DeviceScope& scope, bool testing = false);
// The timed-measurement panel, in a centred popup; returns at once.
void showMeasurementSchedulePanel(QWidget* anchor, const DeviceScope& scope);
// The sync and export pages shown in the overview's bottom panel.
QWidget* createMeasurementSync(const DeviceScope& scope);
QWidget* createMeasurementExport(const DeviceScope& scope);

// The device page's "Settings" tab; `navigate` opens a sub-page by its key.
QWidget* createSettingTab(const DeviceScope& scope, std::function<void(QString)> navigate);
// The firmware update page (key "otaUpdate").
QWidget* createOtaUpdatePage(const DeviceScope& scope);
// The cloud connection settings: with a local base address in a centred popup,
// otherwise only a toast asking to connect to the device's Wi-Fi.
void showCloudConnectionSettingPopup(QWidget* anchor, const DeviceScope& scope, bool advancedMode);
// The settings panel of one camera; `onSaved` runs after a successful save.
void openSettingCamera(QWidget* anchor, const DeviceScope& scope, int cameraId, std::function<void()> onSaved);

// The fill-light settings panel and the watermark settings panel, in centred popups;
// `onSaved` runs after a successful save.
void openLightSettings(QWidget* anchor, const DeviceScope& scope, std::function<void()> onSaved);
void openWatermarkSettings(QWidget* anchor, const DeviceScope& scope, std::function<void()> onSaved);

// The fusion list of the device (key "fusionManage").
QWidget* createFusionManagePage(const DeviceScope& scope);

// The target-manager page of a model family.
QWidget* createTargetManagerPage(const DeviceScope& scope, TargetManagerFamily family);
// Its stand-in, for the families whose page is not supplied yet.
QWidget* createTargetManagerStandIn(const DeviceScope& scope, TargetManagerFamily family);

// What the history image hands the cruise point selector below it: the choice it shows,
// and where the selector reports a new one.
struct CruiseSelectorLink {
    CruiseChoice current;
    std::function<void(const CruiseChoice&)> chosen;
};

// The cruise point selector below the history image of the motorised models.
QWidget* createCruisePointSelector(const DeviceScope& scope, QWidget* parent, CruiseSelectorLink link);

// The views the areas above the device page have supplied; an empty entry keeps the
// stand-in of the function of the same name above.
struct NeighbourViews {
    std::function<void(QWidget* anchor, const DeviceScope& scope)> startMeasure;
    std::function<void(QWidget* anchor, const DeviceScope& scope, bool testing)> stopMeasuring;
    std::function<void(QWidget* anchor, const DeviceScope& scope)> showMeasurementSchedulePanel;
    std::function<QWidget*(const DeviceScope& scope)> createMeasurementSync;
    std::function<QWidget*(const DeviceScope& scope)> createMeasurementExport;
    std::function<QWidget*(const DeviceScope& scope, std::function<void(QString)> navigate)> createSettingTab;
    std::function<QWidget*(const DeviceScope& scope)> createOtaUpdatePage;
    std::function<void(QWidget* anchor, const DeviceScope& scope, bool advancedMode)> showCloudConnectionSettingPopup;
    std::function<void(QWidget* anchor, const DeviceScope& scope, int cameraId, std::function<void()> onSaved)>
        openSettingCamera;
    std::function<void(QWidget* anchor, const DeviceScope& scope, std::function<void()> onSaved)> openLightSettings;
    std::function<void(QWidget* anchor, const DeviceScope& scope, std::function<void()> onSaved)> openWatermarkSettings;
    std::function<QWidget*(const DeviceScope& scope)> createFusionManagePage;
    std::function<QWidget*(const DeviceScope& scope, TargetManagerFamily family)> createTargetManagerPage;
    std::function<QWidget*(const DeviceScope& scope, QWidget* parent, CruiseSelectorLink link)>
        createCruisePointSelector;
    // The target picker of the chart query row.
    TargetChoicePicker pickTarget;
};

// The one table of supplied views (filled before the first device page opens).
NeighbourViews& neighbourViews();

// The name of a view in the active language.
using ViewName = std::function<QString()>;

// A full page with the device app bar (title and back arrow) above `body`.
QWidget* createDeviceSubPage(const DeviceScope& scope, const ViewName& title, QWidget* body);

// A centred note saying that the named view is not available yet.
QWidget* createNotAvailableNote(const ViewName& name, QWidget* parent = nullptr);
