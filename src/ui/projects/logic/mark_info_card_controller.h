#pragma once

#include "app/async/async_action.h"
#include "platform/entity_id.h"
#include "ui/projects/logic/plan_marks.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

namespace brenmor_client {
class TbClientService;
}

// A tapped mark's flows without widgets: the latest values of a monitoring point,
// saving a device on this computer before its page opens, deleting the point and
// unbinding the device from the project. Failures are logged; the card says them.
// Flows run in the call scope current when they start (the card's); once the
// controller is gone a flow touches nothing of it and gives false.
class MarkInfoCardController : public QObject {
    Q_OBJECT
public:
    // The local device table: whether it holds a device, and saving its row (its own
    // id, the platform id, a name).
    struct DeviceStore {
        std::function<QCoro::Task<bool>(QString deviceId)> isSaved;
        std::function<QCoro::Task<>(QString deviceId, QString entityId, QString name)> save;
    };

    MarkInfoCardController(brenmor_client::TbClientService* login, brenmor_client::AssetId project,
        brenmor_client::EntityId mark, DeviceStore devices, QObject* parent = nullptr);

    bool loadingValues() const { return m_loading; }
    const PointLatestValues& values() const { return m_latest; }

    // Reads the point's latest values; a failed read keeps the earlier ones.
    QCoro::Task<> loadValues();
    // Saves the device's row unless the table holds it already; true when it is there.
    QCoro::Task<bool> saveDevice(QString deviceId, QString entityId);
    // Deletes the point's asset; true once deleted.
    QCoro::Task<bool> deletePoint();
    // Removes the project's "Contains" relation to the device; true once removed.
    QCoro::Task<bool> unbindDevice();

signals:
    // A values read started, and ended (with or without new values).
    void valuesLoading();
    void valuesLoaded();

private:
    brenmor_client::TbClientService* m_login;
    brenmor_client::AssetId m_project;
    brenmor_client::EntityId m_mark;
    DeviceStore m_devices;
    PointLatestValues m_latest;
    bool m_loading = false;
    AsyncAction m_values;
    AsyncAction m_open;
    AsyncAction m_change;
};
