#pragma once

#include "app/device_page/device_home_config.h"
#include "core/async/call_scope.h"
#include "model/cruise_path.h"
#include "ui/targets/factory_tab.h"
#include "ui/targets/init_720_dialog.h"
#include "ui/targets/logic/motor_target_manage_controller.h"
#include "ui/targets/ptz_tab.h"
#include "ui/targets/target_manage_base.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QComboBox;
class QScrollArea;
class QStackedLayout;
class TargetEditor;

// The target manager of the motorised models: the ROI section, the operation row and
// three tabs: "PTZ Control" (PtzTab), "Targets" (the selected camera's targets filtered
// by search text, cruise path and cruise point) and, in advanced mode, "Calibration"
// (FactoryTab). The single-camera family (J3, Z5) and the two-camera family (J4R,
// J4R8Q) differ in the ROI section, the operation row, the filter above the list, the
// cards and new target ids; J3TargetManage and J4TargetManage choose the family.
class MotorTargetManage : public TargetManageBase {
    Q_OBJECT
public:
    using Family = PtzTab::Family;
    enum Tab { tabPtz = 0, tabTargets = 1, tabCalibration = 2 };

    MotorTargetManage(Family family, DeviceScope scope, MotorPageDelays delays = {}, QWidget* parent = nullptr);
    ~MotorTargetManage() override;

    // While the attributes are not loaded the title names "J3" / "J4R8Q" and the page
    // offers one camera.
    Family family() const { return m_family; }
    // The model code the page works with: the device's, or "J3" on the J3 page and ""
    // on the J4 page while the attributes are not loaded.
    QString model() const;
    // The motors of the model ("J3" / "J4" while the attributes are not loaded).
    QList<int> motorIds() const;

    PtzTab* ptzTab() const { return m_ptz; }
    QWidget* roiSelector() const { return m_selector; }
    // The current tab (0 "PTZ Control", 1 "Targets", 2 "Calibration") and the tab shown
    // ("Targets" while the current tab is "Calibration" outside advanced mode).
    int currentTab() const { return m_currentTab; }
    int shownTab() const;
    void selectTab(int index) override;

    // The cruise filters of the list (and the ROI section).
    std::optional<std::int64_t> pathFilter() const { return m_path; }
    std::optional<std::int64_t> pointFilter() const { return m_point; }
    void setCruiseFilter(std::optional<std::int64_t> path, std::optional<std::int64_t> point);
    QString searchText() const { return m_searchText; }
    // The ids of the listed targets, in list order.
    QStringList listedIds() const;

    // Only J3 has the full-screen button (and full screen).

    // The operation row.
    void showInitializeDialog();
    void showBatchDebugDialog();
    QMenu* showSettingsMenu() override; // J3
    void openLightSettings(); // J4 "Light"
    void openCameraSettings(); // J4 "Vision Sensor Settings"
    // "Add": J3 an empty id on camera 0; J4 the next free "T_nn" on the selected camera.
    TargetEditor* createTarget();
    // A card's "Setting".
    TargetEditor* openEditor(const QString& targetId);

    // "Cruise Management": the J3 cruise path popup or the J4 path and point sheet.
    void openCruiseManagement();

    // J4 cruise filter card: the paths of the last fetch, its "Move" and whether it is
    // enabled; a fetch of the device's cruise paths (only the latest answer counts).
    void fetchCruisePaths();
    bool canMoveToPoint() const;
    void moveToCruisePoint();
    int cruisePathFetches() const { return m_cruise.fetches(); }

protected:
    void rebuildList() override;
    void rebuildOperations() override;
    void followCameras() override;
    void applyFullScreen() override;
    void initializeFromRow() override { showInitializeDialog(); }
    void testFromRow() override { showBatchDebugDialog(); }
    void addFromRow() override { createTarget(); }
    void addSettingButtons(QWidget* body, QHBoxLayout* row) override;
    void targetTapped(const QString& targetId) override;
    void editTarget(const QString& targetId) override { openEditor(targetId); }
    void addNameAndTags(QHBoxLayout* first, const Target& target, QWidget* card) override;
    // The cruise path and point or transfer points.
    void addCardLines(QVBoxLayout* column, const Target& target, QWidget* card) override;
    // J4 sets and unsets the reference point at once.
    bool confirmsReferencePoint() const override { return m_family == Family::j3; }

private:
    void rebuildTabs();
    void updateTabs();
    void rebuildFilter();
    void picturesLater(QList<int> cameras, std::chrono::milliseconds delay);
    void scrollListToEnd();

    Family m_family;
    MotorPageDelays m_delays;
    // The 720-view dialog's choices, kept while the page lives.
    std::shared_ptr<Init720Inputs> m_initInputs = std::make_shared<Init720Inputs>();
    QWidget* m_selector = nullptr;
    QWidget* m_tabRow = nullptr;
    QStackedLayout* m_stack = nullptr;
    PtzTab* m_ptz = nullptr;
    QScrollArea* m_listScroll = nullptr;
    QWidget* m_filter = nullptr;
    QWidget* m_j3Filter = nullptr;
    QVBoxLayout* m_filterSlot = nullptr;
    QWidget* m_emptyBox = nullptr;
    QWidget* m_calibrationHolder = nullptr;
    QComboBox* m_pathBox = nullptr;
    QComboBox* m_pointBox = nullptr;
    QPushButton* m_moveButton = nullptr;
    int m_currentTab = tabTargets;
    bool m_tabsAdvanced = false;
    std::optional<std::int64_t> m_path;
    std::optional<std::int64_t> m_point;
    // The J4 card's cruise paths and the move to a point.
    MotorTargetManageController m_cruise;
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
