#pragma once

#include "app/async/async_action.h"
#include "platform/entity_id.h"
#include "ui/projects/logic/floor_plan_geometry.h"
#include "ui/projects/logic/point_editor_rules.h"
#include "ui/projects/logic/point_save_model.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace brenmor_client {
class ThingsboardClient;
}

// The monitoring-point editor's values and flows without widgets: the project's devices
// to choose from, an edited point's stored values, the chosen device's targets and
// metrics, the coordinate system, the thresholds, and the save. A flow runs in the call
// scope current when it starts (the page's); once the controller is gone a reply changes
// nothing.
class SavePointController : public QObject {
    Q_OBJECT
public:
    // With `pointId` it edits that point, otherwise it adds one to the project.
    SavePointController(brenmor_client::ThingsboardClient& client, brenmor_client::AssetId projectId,
        std::optional<brenmor_client::AssetId> pointId, EnabledMetrics metrics, QObject* parent = nullptr);

    bool adding() const { return !m_pointId.has_value(); }
    ThresholdSettingController* thresholds() const { return m_thresholds; }
    bool devicesLoading() const { return m_devices.busy(); }
    const std::vector<DeviceChoice>& deviceChoices() const { return m_choices; }
    const std::optional<brenmor_client::Device>& device() const { return m_device; }
    const QString& deviceLabel() const { return m_deviceLabel; }
    bool selectedIsCamera() const;
    // The metrics the chosen device's type offers, and those ticked.
    std::vector<ThresholdMetric> deviceMetrics() const;
    const std::set<QString>& selectedMetrics() const { return m_selected; }
    QStringList orderedSelectedMetrics() const;
    bool targetsLoading() const { return m_targetsLoading; }
    const std::vector<Target>& targets() const { return m_targets; }
    const std::optional<QString>& targetId() const { return m_targetId; }
    // The target ids offered (trimmed, blank ones left out), in list order.
    QStringList targetIds() const;
    const QString& coordinateSystem() const { return m_coordinateSystem; }
    bool saving() const { return m_save.busy(); }

    QCoro::Task<> loadDevices();
    // Reads the edited point's marker, target, coordinate system, thresholds and device.
    QCoro::Task<> loadEditData();
    // Chooses a device of deviceChoices(); another device than the held one drops the
    // metrics and target, and for a camera loads its targets.
    QCoro::Task<> chooseDevice(int index);
    // Chooses one of targetIds().
    void chooseTarget(int index);
    void setMetricSelected(const QString& code, bool selected);
    // "Global", else "Local".
    void setCoordinateSystem(const QString& system);
    // Checks the form (the first problem goes to invalid()) and saves; nothing while a
    // save runs.
    QCoro::Task<> save(QString name, MarkPosition marker);

signals:
    // Something shown changed.
    void changed();
    // The chosen device, and with it the metrics offered, changed.
    void metricsChanged();
    void coordinateSystemChanged();
    // The edited point's stored marker was read.
    void markerLoaded(MarkPosition at);
    void devicesLoaded();
    // The edit load ended; `failure` is the reason it failed.
    void editLoaded(const std::optional<QString>& failure);
    // The form was not sent, for this reason.
    void invalid(const QString& text);
    // A save ended; `failure` is the reason it failed.
    void saveEnded(const std::optional<QString>& failure);

private:
    QCoro::Task<> readEditData();
    QCoro::Task<> loadTargets(QString deviceId, QString deviceName);
    PointSaveForm form(QString name, MarkPosition marker) const;

    brenmor_client::ThingsboardClient& m_client;
    brenmor_client::AssetId m_projectId;
    std::optional<brenmor_client::AssetId> m_pointId;
    EnabledMetrics m_metrics;
    ThresholdSettingController* m_thresholds;
    std::vector<DeviceChoice> m_choices;
    std::optional<brenmor_client::Device> m_device;
    QString m_deviceLabel;
    std::set<QString> m_selected;
    std::optional<QString> m_targetId;
    std::vector<Target> m_targets;
    bool m_targetsLoading = false;
    QString m_previousDeviceId;
    QString m_coordinateSystem = QStringLiteral("Local");
    // Kept between saves so that a retry after a failure updates the created point.
    std::shared_ptr<PointSaver> m_saver;
    AsyncAction m_devices;
    AsyncAction m_edit;
    AsyncAction m_save;
};
