#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/targets/factory_tab.h"
#include "ui/targets/target_list_view_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class BatchOperationDialog;
class HomeAppBar;
class KitTabs;
class TargetEditor;
class MultiCameraROISelector;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QScrollArea;
struct TargetState;
struct WyDeviceState;

// The target manager of the fixed models: the camera pictures with the targets' ROIs
// (which can fill the page), the operation row and the list of the selected camera's
// targets with the operations of each.
class M4RTargetManage : public QWidget {
    Q_OBJECT
public:
    explicit M4RTargetManage(DeviceScope scope, TargetListViewModel::Delays delays = {}, QWidget* parent = nullptr);
    ~M4RTargetManage() override;

    MultiCameraROISelector* selector() const { return m_selector; }
    // The calibration tab while it is shown (advanced mode, "Calibration" selected).
    FactoryTab* factoryTab() const { return m_factoryTab; }
    int selectedTab() const { return m_selectedTab; }
    void selectTab(int index);
    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool on);
    // The page's title: "Target management-" and the device's model.
    QString title() const;
    // The camera count the page offers (two while the attributes are not loaded).
    int cameraCount() const;

    // The confirmed actions of the cards (the dialogs call these).
    void toggleReferencePoint(const QString& targetId);
    void initializeTarget(const QString& targetId);
    void deleteTarget(const QString& targetId);
    // A back gesture: in full screen it returns to the normal layout and stays on the
    // page; otherwise it returns to the device page.
    void handleBack();
    // The operation row's settings menu, at its "Setting" button.
    QMenu* showSettingsMenu();
    // The batch dialogs of the operation row.
    BatchOperationDialog* showBatchInitializeDialog();
    BatchOperationDialog* showBatchDebugDialog();
    // Opens the target editor: a new target (none) or the listed one with that id.
    TargetEditor* openEditor(const std::optional<QString>& targetId);

protected:
    // The mouse's back button is a back gesture; Escape leaves full screen.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFloatingButtons();
    void rebuildList();
    void scheduleRebuild();
    void rebuildOperations();
    void updateTabs();
    void onDevice(const WyDeviceState& state);
    QWidget* card(const struct Target& target, const TargetState& state);
    void askForPicturesLater(QList<int> cameras);
    void runCalibrationTest();
    HomeAppBar* appBar() const;

    DeviceScope m_scope;
    std::unique_ptr<TargetListViewModel> m_viewModel;
    TargetListViewModel::Delays m_delays;
    MultiCameraROISelector* m_selector = nullptr;
    QWidget* m_roiSection = nullptr;
    QToolButton* m_fullScreenButton = nullptr;
    QWidget* m_operations = nullptr;
    QPushButton* m_stateButton = nullptr;
    QPointer<QPushButton> m_settingButton;
    KitTabs* m_tabs = nullptr;
    QPointer<FactoryTab> m_factoryTab;
    int m_selectedTab = 0;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_listArea = nullptr;
    QLineEdit* m_search = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_exitCalibration = nullptr;
    QString m_searchText;
    std::optional<QString> m_lastError;
    bool m_fullScreen = false;
    bool m_rebuildPending = false;
};

// The page for the device page's "Target Management" of a fixed model.
QWidget* createFixedTargetManagerPage(const DeviceScope& scope);
