#pragma once

#include "ui/targets/factory_tab.h"
#include "ui/targets/target_manage_base.h"

#include <QString>

#include <optional>

class BatchOperationDialog;
class MultiCameraROISelector;
class QVBoxLayout;
class TargetEditor;

// The target manager of the fixed models: the camera pictures with the targets' ROIs
// (which can fill the page), the operation row and the list of the selected camera's
// targets with the operations of each.
class M4RTargetManage : public TargetManageBase {
    Q_OBJECT
public:
    explicit M4RTargetManage(DeviceScope scope, TargetListViewModel::Delays delays = {}, QWidget* parent = nullptr);
    ~M4RTargetManage() override;

    MultiCameraROISelector* selector() const { return m_selector; }
    // The calibration tab is shown in advanced mode with "Calibration" selected.
    int selectedTab() const { return m_selectedTab; }
    void selectTab(int index) override;

    void initializeTarget(const QString& targetId);
    QMenu* showSettingsMenu() override;
    // The batch dialogs of the operation row.
    BatchOperationDialog* showBatchInitializeDialog();
    BatchOperationDialog* showBatchDebugDialog();
    // Opens the target editor: a new target (none) or the listed one with that id.
    TargetEditor* openEditor(const std::optional<QString>& targetId);

protected:
    void rebuildList() override;
    void rebuildOperations() override;
    void followCameras() override;
    void applyFullScreen() override;
    void placeFloatingButtons() override;
    void initializeFromRow() override { showBatchInitializeDialog(); }
    void testFromRow() override { showBatchDebugDialog(); }
    void addFromRow() override { openEditor(std::nullopt); }
    void editTarget(const QString& targetId) override { openEditor(targetId); }
    void addNameAndTags(QHBoxLayout* first, const Target& target, QWidget* card) override;
    // The initialisation state of the target, or its "Initialization".
    void addCardButtons(QLayout* buttons, const Target& target, const TargetState& state, QWidget* card) override;

private:
    void updateTabs();

    MultiCameraROISelector* m_selector = nullptr;
    int m_selectedTab = 0;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_listArea = nullptr;
    QPushButton* m_exitCalibration = nullptr;
};

// The page for the device page's "Target Management" of a fixed model.
QWidget* createFixedTargetManagerPage(const DeviceScope& scope);
