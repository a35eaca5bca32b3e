/*
 * Backs a tapped mark's card with four coroutine flows: reading a point's values, saving a
 * device's row, deleting a point and unbinding a device. Each member copies what its request
 * needs, hands it as a closure to an AsyncAction and awaits the outcome, while the free coroutines
 * make the request and throw when it cannot be made. Deleting and unbinding share one action;
 * reading and saving have their own. Only the values read changes the controller's own state, so
 * only that flow checks that the controller still exists.
 */
#include "ui/projects/logic/mark_info_card_controller.h"

#include "core/log.h"
#include "platform/asset_service.h"
#include "platform/entity_relation_service.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"

#include <stdexcept>

using namespace brenmor_client;

namespace {

ThingsboardClient& clientOf(TbClientService* login)
{
    // The callers are coroutines, so this throw is kept in their task and comes out where that
    // task is awaited.
    if (!login) {
        throw std::runtime_error("not signed in");
    }
    return login->client();
}

QCoro::Task<PointLatestValues> readLatestValues(TbClientService* login, EntityId point)
{
    ThingsboardClient& client = clientOf(login);
    QCoro::Task<PointLatestValues> reading = loadLatestValues(&client, point);
    PointLatestValues values = co_await std::move(reading);
    co_return values;
}

QCoro::Task<> saveUnlessSaved(MarkInfoCardController::DeviceStore devices, QString deviceId, QString entityId)
{
    // An empty std::function throws std::bad_function_call when called; testing both first keeps a
    // half-filled store from being queried at all.
    if (!devices.isSaved || !devices.save) {
        throw std::runtime_error("no device store");
    }
    QCoro::Task<bool> looking = devices.isSaved(deviceId);
    const bool saved = co_await std::move(looking);
    if (!saved) {
        // The device id goes in twice: as the row's id and as its name.
        QCoro::Task<> saving = devices.save(deviceId, entityId, deviceId);
        co_await std::move(saving);
    }
}

QCoro::Task<> deletePointAsset(TbClientService* login, QString pointId)
{
    if (pointId.isEmpty()) {
        throw std::runtime_error("监测点ID为空");
    }
    QCoro::Task<> removing = clientOf(login).getAssetService().deleteAsset(pointId);
    co_await std::move(removing);
}

// Removes only the link from project to device, the one MarkLoader::load follows; the device
// itself is not deleted.
QCoro::Task<> unbindFromProject(TbClientService* login, AssetId project, EntityId device)
{
    QCoro::Task<> removing
        = clientOf(login).getEntityRelationService().deleteRelation(project, QStringLiteral("Contains"), device);
    co_await std::move(removing);
}

} // namespace

MarkInfoCardController::MarkInfoCardController(
    TbClientService* login, AssetId project, EntityId mark, DeviceStore devices, QObject* parent)
    : QObject(parent)
    , m_login(login)
    , m_project(std::move(project))
    , m_mark(std::move(mark))
    , m_devices(std::move(devices))
    , m_values(AsyncAction::platformText())
    , m_open(AsyncAction::platformText())
    , m_change(AsyncAction::platformText())
{
}

QCoro::Task<> MarkInfoCardController::loadValues()
{
    // The controller can be destroyed while the read is awaited; the QPointer is then null and the
    // members below are left alone.
    QPointer<MarkInfoCardController> self(this);
    TbClientService* login = m_login;
    const EntityId point = m_mark;
    m_loading = true;
    emit valuesLoading();
    QCoro::Task<bool> reading
        = m_values.run<PointLatestValues>([login, point] { return readLatestValues(login, point); },
            [this](PointLatestValues values) { m_latest = std::move(values); },
            [](const QString& error) { debugLog(QStringLiteral("加载监测数据失败: ") + error); });
    co_await std::move(reading);
    if (!self) {
        co_return;
    }
    // Cleared before the signal, so a slot that asks loadingValues() already gets false.
    m_loading = false;
    emit valuesLoaded();
}

QCoro::Task<bool> MarkInfoCardController::saveDevice(QString deviceId, QString entityId)
{
    DeviceStore devices = m_devices;
    QCoro::Task<bool> saving
        = m_open.run([devices, deviceId, entityId] { return saveUnlessSaved(devices, deviceId, entityId); }, {},
            [](const QString& error) { debugLog(QStringLiteral("打开设备失败: ") + error); });
    // Only locals are used from here on, so no QPointer check is needed.
    const bool saved = co_await std::move(saving);
    co_return saved;
}

QCoro::Task<bool> MarkInfoCardController::deletePoint()
{
    TbClientService* login = m_login;
    const QString pointId = m_mark.id();
    QCoro::Task<bool> removing = m_change.run([login, pointId] { return deletePointAsset(login, pointId); }, {},
        [](const QString& error) { debugLog(QStringLiteral("删除失败: ") + error); });
    const bool removed = co_await std::move(removing);
    co_return removed;
}

QCoro::Task<bool> MarkInfoCardController::unbindDevice()
{
    TbClientService* login = m_login;
    const AssetId project = m_project;
    const EntityId device = m_mark;
    QCoro::Task<bool> removing
        = m_change.run([login, project, device] { return unbindFromProject(login, project, device); }, {},
            [](const QString& error) { debugLog(QStringLiteral("解绑失败: ") + error); });
    const bool removed = co_await std::move(removing);
    co_return removed;
}
