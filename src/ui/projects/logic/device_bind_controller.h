#pragma once

#include "app/async/async_action.h"
#include "platform/entity_id.h"
#include "ui/projects/logic/device_bind_model.h"
#include "ui/projects/logic/floor_plan_geometry.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace brenmor_client {
class ThingsboardClient;
}

// The device binding's values and flows without widgets: the device type, the devices
// of that type, the chosen device, and the bind after the user confirmed. A flow runs in
// the call scope current when it starts (the page's); once the controller is gone a
// reply changes nothing.
class DeviceBindController : public QObject {
    Q_OBJECT
public:
    // `confirmBind` asks the user whether to bind the device of this name.
    using ConfirmBind = std::function<QCoro::Task<bool>(QString deviceName)>;
    DeviceBindController(brenmor_client::ThingsboardClient& client, brenmor_client::AssetId projectId,
        QStringList types, ConfirmBind confirmBind, QObject* parent = nullptr);

    const QStringList& deviceTypes() const { return m_types; }
    const std::optional<QString>& selectedType() const { return m_selectedType; }
    const std::vector<BindChoice>& choices() const { return m_choices; }
    const std::optional<BindChoice>& selectedDevice() const { return m_selectedDevice; }
    bool devicesLoading() const { return m_devicesLoading; }

    // One of deviceTypes(): another type than the held one drops the device and loads
    // that type's devices (an index outside the list does nothing).
    QCoro::Task<> chooseType(int index);
    // One of choices().
    void chooseDevice(int index);
    // Checks the choices (the first one missing goes to invalid()), asks, and binds the
    // chosen device with its mark at `at`.
    QCoro::Task<> bind(MarkPosition at);

signals:
    // Something shown changed.
    void changed();
    // The latest device load failed, or ended.
    void devicesLoadFailed();
    void devicesLoaded();
    // The bind was not sent, for this reason.
    void invalid(const QString& text);
    // A bind ended; `failure` is the reason it failed.
    void bindEnded(const std::optional<QString>& failure);

private:
    QCoro::Task<> loadDevices(QString type, quint64 generation);

    brenmor_client::ThingsboardClient& m_client;
    brenmor_client::AssetId m_projectId;
    ConfirmBind m_confirmBind;
    QStringList m_types;
    std::optional<QString> m_selectedType;
    std::vector<BindChoice> m_choices;
    std::optional<BindChoice> m_selectedDevice;
    bool m_devicesLoading = false;
    BindLoads m_loads;
    AsyncAction m_devices;
    AsyncAction m_bind;
};
