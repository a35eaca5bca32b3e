#pragma once

#include "app/async/async_action.h"
#include "ui/projects/logic/fusion_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace brenmor_client {
class TbClientService;
}

// The open device as saved on this computer: its platform id (empty when it is not
// bound) and its name.
struct FusionSavedDevice {
    QString platformId;
    QString name;
};
using ReadFusionSavedDevice = std::function<QCoro::Task<FusionSavedDevice>(QString deviceId)>;

// Reads the saved device from the local device store.
QCoro::Task<FusionSavedDevice> readFusionSavedDevice(QString deviceId);

// The fusion list's flows without widgets: loading the pairings of the open device,
// sending a calibration to a master and removing a pairing (then loading again). Each
// flow runs in the call scope current when it starts (the page's); once the controller
// is gone a flow touches nothing of it.
class FusionManageController : public QObject {
    Q_OBJECT
public:
    // `ownName` names the open device when its saved record has no name; it is read
    // after the saved record, so it must stay safe to call once the page is gone.
    FusionManageController(QPointer<brenmor_client::TbClientService> platform, QString deviceId,
        ReadFusionSavedDevice readSavedDevice, std::function<QString()> ownName, QObject* parent = nullptr);

    const std::vector<FusionItem>& items() const { return m_items; }
    // The open device's platform id, once loaded.
    const QString& currentId() const { return m_currentId; }

    // Reads the pairings; a failure is logged and leaves none.
    QCoro::Task<> load();
    // Asks the master to calibrate (nothing when not signed in).
    QCoro::Task<> calibrate(QString masterId);
    // Removes the pairing and, once removed, loads the list again (nothing when not
    // signed in).
    QCoro::Task<> remove(QString masterId, QString slaveId);

signals:
    // items() changed (a load ended).
    void changed();
    // The calibration went (`sent`) or the platform refused it; or it failed.
    void calibrated(bool sent);
    void calibrationFailed(const QString& text);
    // The pairing was removed (the list loads again), or removing it failed.
    void removed();
    void removeFailed(const QString& text);

private:
    QPointer<brenmor_client::TbClientService> m_platform;
    QString m_deviceId;
    ReadFusionSavedDevice m_readSavedDevice;
    std::function<QString()> m_ownName;
    std::vector<FusionItem> m_items;
    QString m_currentId;
    AsyncAction m_load;
    AsyncAction m_calibrate;
    AsyncAction m_remove;
};

// The fusion editor's flows without widgets: the devices that can be paired (the open
// device and, for a new pairing, a preset pair), the targets of the two chosen devices,
// and the save. The pairs themselves and their typed angles are the page's.
class FusionSaveController : public QObject {
    Q_OBJECT
public:
    FusionSaveController(QPointer<brenmor_client::TbClientService> platform, QString deviceId,
        ReadFusionSavedDevice readSavedDevice, std::optional<FusionData> initial, QObject* parent = nullptr);

    bool editMode() const { return m_editMode; }
    const std::vector<FusionDeviceOption>& deviceOptions() const { return m_options; }
    const std::optional<QString>& masterId() const { return m_masterId; }
    const std::optional<QString>& slaveId() const { return m_slaveId; }
    const std::vector<fusion::TargetOption>& masterTargets() const { return m_masterTargets; }
    const std::vector<fusion::TargetOption>& slaveTargets() const { return m_slaveTargets; }
    bool loadingDevices() const { return m_loadingDevices; }
    bool loadingTargets() const { return m_loadingTargets; }
    bool saving() const { return m_save.busy(); }
    // The text of the last failed save.
    const std::optional<QString>& saveError() const { return m_save.error(); }

    // Chooses a side's device and forgets the targets of both (the caller then loads
    // them again).
    void setDevice(bool master, const QString& id);

    // Reads the devices, presets the pair of a new pairing, then reads the targets
    // (keeping the pairs when editing).
    QCoro::Task<> loadDevices();
    // Reads the targets of the two chosen devices (none unless both are chosen and
    // differ); targetsLoaded() tells whether the pairs are kept.
    QCoro::Task<> loadTargets(bool preservePairs);
    // Stores the pairing; true when it was stored. False without a platform login (and
    // nothing is said) and when it failed (saveFailed()).
    QCoro::Task<bool> save(FusionData data);

signals:
    // Something shown changed.
    void changed();
    void devicesFailed();
    void targetsLoaded(bool preservePairs);
    void saveFailed(const QString& text);

private:
    QPointer<brenmor_client::TbClientService> m_platform;
    QString m_deviceId;
    ReadFusionSavedDevice m_readSavedDevice;
    bool m_editMode;
    std::vector<FusionDeviceOption> m_options;
    std::vector<fusion::TargetOption> m_masterTargets;
    std::vector<fusion::TargetOption> m_slaveTargets;
    std::optional<QString> m_masterId;
    std::optional<QString> m_slaveId;
    bool m_loadingDevices = false;
    bool m_loadingTargets = false;
    AsyncAction m_devices;
    AsyncAction m_targets;
    AsyncAction m_save;
};
