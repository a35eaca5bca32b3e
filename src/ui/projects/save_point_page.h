#pragma once

#include "core/async/call_scope.h"
#include "ui/projects/logic/point_editor_rules.h"
#include "ui/projects/logic/point_save_model.h"
#include "ui/projects/projects_env.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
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
    SaveMonitoringPointPage(ProjectsEnvPtr env, brenmor_client::ProjectInfo project,
        std::optional<brenmor_client::MonitoringPoint> point, std::function<void()> onSaved, QWidget* parent = nullptr);
    ~SaveMonitoringPointPage() override;

    // For tests and automation.
    bool editing() const { return m_point.has_value(); }
    bool devicesLoading() const { return m_devicesLoading; }
    bool targetsLoading() const { return m_targetsLoading; }
    bool saving() const { return m_saving; }
    const std::vector<DeviceChoice>& deviceChoices() const { return m_choices; }
    const std::optional<brenmor_client::Device>& selectedDevice() const { return m_device; }
    const std::optional<QString>& targetId() const { return m_targetId; }
    const std::vector<Target>& targets() const { return m_targets; }
    QStringList orderedSelectedMetrics() const;
    const QString& coordinateSystem() const { return m_coordinateSystem; }
    MarkerPickerView* picker() const { return m_picker; }
    QString markerHeading() const;
    QLineEdit* nameField() const { return m_name; }
    QCheckBox* metricBox(const QString& code) const;
    ThresholdSettingController* thresholds() const { return m_thresholds; }
    ThresholdSetting* thresholdTable() const { return m_table; }
    KitButton* saveButton() const { return m_save; }

    void openDevicePicker();
    void chooseDevice(int index);
    void openTargetPicker();
    void chooseTarget(int index);
    void setCoordinateSystem(const QString& system);
    void save();

signals:
    void devicesLoaded();
    void editLoaded();
    void saveFinished();

private:
    QCoro::Task<> loadDevices();
    QCoro::Task<> loadEditData();
    QCoro::Task<> loadTargets(QString deviceId, QString deviceName);
    QCoro::Task<> runSave(PointSaveForm form);
    std::vector<ThresholdMetric> selectedDeviceMetrics() const;
    bool selectedIsCamera() const;
    void rebuildMetricBoxes();
    void render();

    ProjectsEnvPtr m_env;
    brenmor_client::ProjectInfo m_project;
    std::optional<brenmor_client::MonitoringPoint> m_point;
    std::function<void()> m_onSaved;
    EnabledMetrics m_metrics;
    ThresholdSettingController* m_thresholds;
    std::vector<DeviceChoice> m_choices;
    bool m_devicesLoading = false;
    std::optional<brenmor_client::Device> m_device;
    QString m_deviceLabel;
    std::set<QString> m_selected;
    std::optional<QString> m_targetId;
    std::vector<Target> m_targets;
    bool m_targetsLoading = false;
    QString m_previousDeviceId;
    QString m_coordinateSystem = QStringLiteral("Local");
    bool m_saving = false;
    // Kept between saves so that a retry after a failure updates the created point.
    std::shared_ptr<PointSaver> m_saver;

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
    std::vector<QCheckBox*> m_boxes;
    QWidget* m_thresholdCard = nullptr;
    ThresholdSetting* m_table = nullptr;
    KitButton* m_save;
    CallScope m_calls;
};
