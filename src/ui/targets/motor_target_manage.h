#pragma once

#include "app/device_page/device_home_config.h"
#include "core/async/call_scope.h"
#include "model/cruise_path.h"
#include "ui/targets/factory_tab.h"
#include "ui/targets/init_720_dialog.h"
#include "ui/targets/ptz_tab.h"
#include "ui/targets/target_list_view_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class FactoryTab;
class HomeAppBar;
class KitTabs;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class TargetEditor;
struct Target;
struct TargetState;
struct WyDeviceState;

// The target manager of the motorised models: the ROI section, the operation row and
// three tabs: "PTZ Control" (PtzTab), "Targets" (the selected camera's targets filtered
// by search text, cruise path and cruise point) and, in advanced mode, "Calibration"
// (FactoryTab). The single-camera family (J3, Z5) and the two-camera family (J4R,
// J4R8Q) differ in the ROI section, the operation row, the filter above the list, the
// cards and new target ids; J3TargetManage and J4TargetManage choose the family.
class MotorTargetManage : public QWidget {
    Q_OBJECT
public:
    using Family = PtzTab::Family;
    enum Tab { tabPtz = 0, tabTargets = 1, tabCalibration = 2 };

    MotorTargetManage(Family family, DeviceScope scope, MotorPageDelays delays = {}, QWidget* parent = nullptr);
    ~MotorTargetManage() override;

    Family family() const { return m_family; }
    // "Target management-" and the model ("J3" / "J4R8Q" while the attributes are not
    // loaded).
    QString title() const;
    // The model code the page works with: the device's, or "J3" on the J3 page and ""
    // on the J4 page while the attributes are not loaded.
    QString model() const;
    // The motors of the model ("J3" / "J4" while the attributes are not loaded).
    QList<int> motorIds() const;
    // The cameras of the model (one while the attributes are not loaded).
    int cameraCount() const;

    PtzTab* ptzTab() const { return m_ptz; }
    FactoryTab* factoryTab() const { return m_factoryTab; }
    QWidget* roiSelector() const { return m_selector; }
    // The current tab (0 "PTZ Control", 1 "Targets", 2 "Calibration") and the tab shown
    // ("Targets" while the current tab is "Calibration" outside advanced mode).
    int currentTab() const { return m_currentTab; }
    int shownTab() const;
    void selectTab(int index);

    // The cruise filters of the list (and the ROI section).
    std::optional<std::int64_t> pathFilter() const { return m_path; }
    std::optional<std::int64_t> pointFilter() const { return m_point; }
    void setCruiseFilter(std::optional<std::int64_t> path, std::optional<std::int64_t> point);
    QString searchText() const { return m_searchText; }
    // The ids of the listed targets, in list order.
    QStringList listedIds() const;

    // J3 only: the ROI section fills the page.
    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool on);
    // A back gesture: leaves full screen first (J3), else the page.
    void handleBack();

    // The operation row.
    void showInitializeDialog();
    void showBatchDebugDialog();
    QMenu* showSettingsMenu(); // J3
    void openLightSettings(); // J4 "Light"
    void openCameraSettings(); // J4 "Vision Sensor Settings"
    // "Add": J3 an empty id on camera 0; J4 the next free "T_nn" on the selected camera.
    TargetEditor* createTarget();
    // A card's "Setting".
    TargetEditor* openEditor(const QString& targetId);
    // A card's confirmed actions.
    void toggleReferencePoint(const QString& targetId);
    void deleteTarget(const QString& targetId);

    // "Cruise Management": the J3 cruise path popup or the J4 path and point sheet.
    void openCruiseManagement();

    // J4 cruise filter card: the paths of the last fetch, its "Move" and whether it is
    // enabled; a fetch of the device's cruise paths (only the latest answer counts).
    void fetchCruisePaths();
    bool canMoveToPoint() const;
    void moveToCruisePoint();
    int cruisePathFetches() const { return m_fetchGeneration; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct MotorPageTasks;
    bool advanced() const;
    void rebuildOperations();
    void rebuildTabs();
    void updateTabs();
    void rebuildList();
    void scheduleRebuild();
    void rebuildFilter();
    void onDevice(const WyDeviceState& state);
    QWidget* card(const Target& target, const TargetState& state);
    void picturesLater(QList<int> cameras, std::chrono::milliseconds delay);
    void scrollListToEnd();
    HomeAppBar* appBar() const;
    QList<int> allCameras() const;

    Family m_family;
    DeviceScope m_scope;
    MotorPageDelays m_delays;
    // The 720-view dialog's choices, kept while the page lives.
    std::shared_ptr<Init720Inputs> m_initInputs = std::make_shared<Init720Inputs>();
    std::unique_ptr<TargetListViewModel> m_viewModel;
    QWidget* m_roiSection = nullptr;
    QWidget* m_selector = nullptr;
    QToolButton* m_fullScreenButton = nullptr;
    QWidget* m_operations = nullptr;
    QPointer<QPushButton> m_settingButton;
    QWidget* m_tabRow = nullptr;
    KitTabs* m_tabs = nullptr;
    QStackedLayout* m_stack = nullptr;
    PtzTab* m_ptz = nullptr;
    QScrollArea* m_listScroll = nullptr;
    QWidget* m_filter = nullptr;
    QWidget* m_j3Filter = nullptr;
    QVBoxLayout* m_filterSlot = nullptr;
    QLineEdit* m_search = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QWidget* m_emptyBox = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_calibrationHolder = nullptr;
    QPointer<FactoryTab> m_factoryTab;
    QComboBox* m_pathBox = nullptr;
    QComboBox* m_pointBox = nullptr;
    QPushButton* m_moveButton = nullptr;
    int m_currentTab = tabTargets;
    bool m_tabsAdvanced = false;
    bool m_fullScreen = false;
    bool m_rebuildPending = false;
    std::optional<std::int64_t> m_path;
    std::optional<std::int64_t> m_point;
    QString m_searchText;
    std::optional<QString> m_lastError;
    // The J4 card's latest cruise paths (none while a fetch runs or after it failed).
    std::optional<QList<CruisePath>> m_cruisePaths;
    int m_fetchGeneration = 0;
    // The page's calls: they end with it.
    CallScope m_calls;
};

// The page of the motorised single-camera family (J3, Z5).
class J3TargetManage : public MotorTargetManage {
    Q_OBJECT
public:
    explicit J3TargetManage(DeviceScope scope, MotorPageDelays delays = {}, QWidget* parent = nullptr)
        : MotorTargetManage(Family::j3, std::move(scope), delays, parent)
    {
    }
};

// The page of the motorised two-camera family (J4R, J4R8Q).
class J4TargetManage : public MotorTargetManage {
    Q_OBJECT
public:
    explicit J4TargetManage(DeviceScope scope, MotorPageDelays delays = {}, QWidget* parent = nullptr)
        : MotorTargetManage(Family::j4, std::move(scope), delays, parent)
    {
    }
};

// The pages for the device page's "Target Management" of the motorised families.
QWidget* createJ3TargetManagerPage(const DeviceScope& scope);
QWidget* createJ4TargetManagerPage(const DeviceScope& scope);
