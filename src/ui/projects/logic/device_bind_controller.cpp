/*
 * Drives the choice of a device type and of a device of that type, then binds that device to the
 * project. chooseType() numbers each load through m_loads, and loadDevices() applies a result only
 * while its number is the latest. chooseDevice() picks from m_choices, and bind() asks the user
 * before sending the request. The view follows through changed() and the signals for each outcome;
 * after a wait, a QPointer tells whether the controller still exists.
 */
#include "ui/projects/logic/device_bind_controller.h"

#include "app/l10n/app_l10n.h"
#include "core/log.h"
#include "platform/entity_query_service.h"
#include "platform/thingsboard_client.h"

#include <QPointer>

using namespace brenmor_client;

DeviceBindController::DeviceBindController(
    ThingsboardClient& client, AssetId projectId, QStringList types, ConfirmBind confirmBind, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_projectId(std::move(projectId))
    , m_confirmBind(std::move(confirmBind))
    , m_types(std::move(types))
    , m_devices(AsyncAction::platformText())
    , m_bind(AsyncAction::platformText())
{
    // A newer type's load starts while an older one runs; binds are not held back either.
    m_devices.allowOverlap();
    m_bind.allowOverlap();
}

QCoro::Task<> DeviceBindController::chooseType(int index)
{
    // An index such as -1 for "nothing chosen" is ignored and the earlier choice stays.
    if (index < 0 || index >= m_types.size()) {
        co_return;
    }
    const QString type = m_types.at(index);
    if (m_selectedType == type) {
        co_return; // the same type keeps its device
    }
    m_selectedType = type;
    m_selectedDevice.reset();
    // Numbered before the request starts: when type A is chosen and then B, A's load holds the
    // older number, so its late answer is dropped.
    const quint64 generation = m_loads.begin(type);
    QCoro::Task<> loading = loadDevices(type, generation);
    co_await std::move(loading);
}

QCoro::Task<> DeviceBindController::loadDevices(QString type, quint64 generation)
{
    QPointer<DeviceBindController> self(this);
    m_devicesLoading = true;
    // Emptied before changed() is emitted, so the view does not offer devices of the former type
    // while the new ones load.
    m_choices.clear();
    m_selectedDevice.reset();
    emit changed();
    EntityQueryService* service = &m_client.getEntityQueryService();
    // The last argument answers through the QPointer whether the controller still exists, a
    // question that a plain this could not answer once it is gone.
    QCoro::Task<bool> loading = m_devices.run<std::vector<BindChoice>>(
        [service, type, self] { return loadBindChoices(service, type, [self] { return !self.isNull(); }); },
        [this, generation](std::vector<BindChoice> choices) {
            // A load that a newer type's load overtook changes nothing.
            if (m_loads.isLatest(generation)) {
                m_choices = std::move(choices);
            }
        },
        [this, generation](const QString& failure) {
            debugLog(QStringLiteral("Error loading devices: ") + failure);
            if (m_loads.isLatest(generation)) {
                emit devicesLoadFailed();
            }
        });
    co_await std::move(loading);
    // The pointer is tested first because m_loads is a member. An overtaken load must not clear
    // the loading flag, which now belongs to the newer load. Success and failure both end here, so
    // devicesLoaded() also follows devicesLoadFailed(), with no choices left.
    if (!self || !m_loads.isLatest(generation)) {
        co_return;
    }
    m_devicesLoading = false;
    emit changed();
    emit devicesLoaded();
}

void DeviceBindController::chooseDevice(int index)
{
    // With no choices loaded, index 0 is out of range too.
    if (index < 0 || index >= static_cast<int>(m_choices.size())) {
        return;
    }
    m_selectedDevice = m_choices[static_cast<std::size_t>(index)];
    emit changed();
}

QCoro::Task<> DeviceBindController::bind(MarkPosition at)
{
    QPointer<DeviceBindController> self(this);
    const AppL10n& t = AppL10n::current();
    if (!m_selectedType) {
        emit invalid(t.selectADeviceType());
        co_return;
    }
    if (!m_selectedDevice) {
        emit invalid(t.selectDeviceToBind());
        co_return;
    }
    // Copied before the question, so the device that the user confirms is the one that gets bound,
    // even if the selection changes while the question is open.
    const BindChoice device = *m_selectedDevice;
    QCoro::Task<bool> asking = m_confirmBind(device.name);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) {
        co_return;
    }
    // Shared by the two ways a bind can fail: an exception and a false result.
    const auto failed = [this](const QString& failure) {
        debugLog(QStringLiteral("Error binding device: ") + failure);
        emit bindEnded(failure);
    };
    ThingsboardClient* client = &m_client;
    const AssetId projectId = m_projectId;
    QCoro::Task<bool> binding
        = m_bind.run<bool>([client, projectId, device,
                               at] { return bindDeviceToProject(client, projectId, DeviceId(device.entityId), at); },
            [this, failed](bool bound) {
                // A false result brings no error text, so a general refusal message is used.
                // bindEnded() thus carries a text on failure and no value on success.
                if (!bound) {
                    failed(AppL10n::current().platformRefusedChange());
                } else {
                    emit bindEnded(std::nullopt);
                }
            },
            failed);
    co_await std::move(binding);
}
