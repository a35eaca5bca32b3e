/*
 * A form widget that keeps little state itself: a SavePointController held by value has the
 * choices and runs the loading and saving, and most of the read accessors forward to it. The open
 * and choose methods and save() are the same ones the clicks reach, so a test can drive the page
 * without a mouse. The signals mark the end of the asynchronous work behind them.
 */
#pragma once

#include "core/async/call_scope.h"
#include "ui/projects/logic/point_editor_rules.h"
#include "ui/projects/logic/point_save_model.h"
#include "ui/projects/logic/save_point_controller.h"
#include "ui/projects/projects_env.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class KitButton;
class MarkerPickerView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;
class ThresholdSetting;

namespace projects {
class SelectorRow;
}

// Adds a monitoring point to a project or edits one: its place on the first floor plan,
// its name, coordinate system, bound device, target (cameras), metrics and thresholds.
// `onSaved` is called after a save, just before the page closes.
class SaveMonitoringPointPage : public QWidget {
    Q_OBJECT
public:
    // Without a `point` the page adds one; with it, the page edits that point. `onSaved` may be
    // empty.
    SaveMonitoringPointPage(ProjectsEnvPtr env, brenmor_client::ProjectInfo project,
        std::optional<brenmor_client::MonitoringPoint> point, std::function<void()> onSaved, QWidget* parent = nullptr);
    ~SaveMonitoringPointPage() override;

    // For tests and automation.
    bool editing() const { return m_point.has_value(); }
    bool devicesLoading() const { return m_controller.devicesLoading(); }
    bool targetsLoading() const { return m_controller.targetsLoading(); }
    bool saving() const { return m_controller.saving(); }
    // Refers into the controller's own list; copy it if it must outlast a reload.
    const std::vector<DeviceChoice>& deviceChoices() const { return m_controller.deviceChoices(); }
    const std::optional<brenmor_client::Device>& selectedDevice() const { return m_controller.device(); }
    const std::optional<QString>& targetId() const { return m_controller.targetId(); }
    const std::vector<Target>& targets() const { return m_controller.targets(); }
    QStringList orderedSelectedMetrics() const { return m_controller.orderedSelectedMetrics(); }
    const QString& coordinateSystem() const { return m_controller.coordinateSystem(); }
    MarkerPickerView* picker() const { return m_picker; }
    QString markerHeading() const;
    QLineEdit* nameField() const { return m_name; }
    QCheckBox* metricBox(const QString& code) const;
    ThresholdSettingController* thresholds() const { return m_controller.thresholds(); }
    ThresholdSetting* thresholdTable() const { return m_table; }
    KitButton* saveButton() const { return m_save; }

    void openDevicePicker();
    // Takes a row of deviceChoices() and needs no open picker.
    void chooseDevice(int index);
    void openTargetPicker();
    void chooseTarget(int index);
    void setCoordinateSystem(const QString& system);
    void save();

signals:
    void devicesLoaded();
    void editLoaded();
    // Emitted after a failed save as well.
    void saveFinished();

private:
    void rebuildMetricBoxes();
    void render();

    ProjectsEnvPtr m_env;
    brenmor_client::ProjectInfo m_project;
    std::optional<brenmor_client::MonitoringPoint> m_point;
    std::function<void()> m_onSaved;
    // Must stay declared after m_env, m_project and m_point: its initialiser reads all three.
    SavePointController m_controller;

    MarkerPickerView* m_picker;
    QLabel* m_heading = nullptr;
    QLineEdit* m_name;
    QRadioButton* m_local = nullptr;
    QRadioButton* m_global = nullptr;
    projects::SelectorRow* m_deviceRow = nullptr;
    QWidget* m_deviceSection = nullptr;
    QWidget* m_targetSection = nullptr;
    projects::SelectorRow* m_targetRow = nullptr;
    QWidget* m_metricBoxes = nullptr;
    QVBoxLayout* m_metricLayout = nullptr;
    // Owned by m_metricBoxes; the pointers hold only until the next rebuild.
    std::vector<QCheckBox*> m_boxes;
    QWidget* m_thresholdCard = nullptr;
    ThresholdSetting* m_table = nullptr;
    KitButton* m_save;
    // Declared last and so destroyed first, before the controller whose coroutines it runs.
    CallScope m_calls;
};
