/*
 * Runs the two lists of a project's asset page against the platform: loading devices and points,
 * storing a device's row before its page opens, unbinding a device and deleting a point. Each flow
 * copies what its request needs out of the controller, hands an AsyncAction a callable that starts
 * the request, and awaits it; outcomes reach the view as signals. Both load() methods go through
 * the base's runLoad(), which calls finish() just for the newest load. Unbinding and deleting do
 * not touch m_items, so the list shows the change after the next load().
 */
#include "ui/projects/logic/asset_manage_controller.h"

#include "platform/asset_service.h"
#include "platform/entity_relation_service.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"

#include <stdexcept>

using brenmor_client::AssetId;
using brenmor_client::EntityId;
using brenmor_client::TbClientService;

namespace {

// Turns a null login into an exception instead of a null dereference. It is called inside the
// callables given to the actions, so the check is made when a request starts, not when the
// controller is built.
brenmor_client::ThingsboardClient& clientOf(TbClientService* login)
{
    if (!login) {
        throw std::runtime_error("not signed in");
    }
    return login->client();
}

// Takes its arguments by value because a coroutine can suspend, and references to the caller's
// variables might not last that long.
QCoro::Task<> saveOpenedDevice(AssetDeviceListController::SaveDevice save, QString deviceId, QString entityId)
{
    if (!save) {
        throw std::runtime_error("no device store");
    }
    QCoro::Task<> saving = save(deviceId, entityId, deviceId);
    co_await std::move(saving);
}

} // namespace

AssetListController::AssetListController(TbClientService* login, AssetId projectId, QObject* parent)
    : QObject(parent)
    , m_login(login)
    , m_projectId(std::move(projectId))
    , m_load(AsyncAction::platformText())
{
    // A pull or a change reloads while a load runs; the newest one wins.
    m_load.allowOverlap();
}

// Clears the flag before the signal, so a slot that asks loading() already sees false. runLoad()
// calls this after take(), so items() is up to date by then as well.
void AssetListController::finish()
{
    m_loading = false;
    emit loaded();
}

AssetDeviceListController::AssetDeviceListController(
    TbClientService* login, AssetId projectId, SaveDevice saveDevice, QObject* parent)
    : AssetListController(login, std::move(projectId), parent)
    , m_saveDevice(std::move(saveDevice))
    , m_open(AsyncAction::platformText())
    , m_unbind(AsyncAction::platformText())
{
    m_open.allowOverlap();
    m_unbind.allowOverlap();
}

QCoro::Task<> AssetDeviceListController::load()
{
    // The start callable captures these copies and not the controller, so the request itself reads
    // none of its members.
    TbClientService* login = m_login;
    const AssetId projectId = m_projectId;
    QCoro::Task<> loading
        = runLoad<AssetDeviceItem>([login, projectId] { return loadProjectDevices(clientOf(login), projectId); },
            QStringLiteral("加载设备数据失败: "),
            [this](std::vector<AssetDeviceItem> items) { m_items = std::move(items); });
    co_await std::move(loading);
}

QCoro::Task<bool> AssetDeviceListController::saveDevice(QString deviceId, QString entityId)
{
    SaveDevice save = m_saveDevice;
    // The success handler is left empty: success is told by the returned bool alone, while a
    // failure gives both false and openFailed().
    QCoro::Task<bool> saving
        = m_open.run([save, deviceId, entityId] { return saveOpenedDevice(save, deviceId, entityId); }, {},
            [this](const QString& error) {
                debugLog(QStringLiteral("跳转到设备页面失败: ") + error);
                emit openFailed(error);
            });
    const bool saved = co_await std::move(saving);
    co_return saved;
}

QCoro::Task<> AssetDeviceListController::unbind(EntityId device)
{
    TbClientService* login = m_login;
    const AssetId projectId = m_projectId;
    // The relation runs from the project to the device, hence the order of the arguments. The
    // error text goes to the log only, as unbindFailed() carries none.
    QCoro::Task<bool> removing = m_unbind.run(
        [login, projectId, device] {
            return clientOf(login).getEntityRelationService().deleteRelation(
                projectId, QStringLiteral("Contains"), device);
        },
        [this] { emit unbound(); },
        [this](const QString& error) {
            debugLog(QStringLiteral("解绑设备失败: ") + error);
            emit unbindFailed();
        });
    co_await std::move(removing);
}

AssetPointListController::AssetPointListController(TbClientService* login, AssetId projectId, QObject* parent)
    : AssetListController(login, std::move(projectId), parent)
    , m_remove(AsyncAction::platformText())
{
    m_remove.allowOverlap();
}

QCoro::Task<> AssetPointListController::load()
{
    TbClientService* login = m_login;
    const AssetId projectId = m_projectId;
    QCoro::Task<> loading
        = runLoad<AssetPointItem>([login, projectId] { return loadProjectPoints(clientOf(login), projectId); },
            QStringLiteral("加载监测点数据失败: "),
            [this](std::vector<AssetPointItem> items) { m_items = std::move(items); });
    co_await std::move(loading);
}

QCoro::Task<> AssetPointListController::remove(QString pointId)
{
    TbClientService* login = m_login;
    // Here the error text travels with removeFailed() and is not logged by this method.
    QCoro::Task<bool> removing
        = m_remove.run([login, pointId] { return clientOf(login).getAssetService().deleteAsset(pointId); },
            [this] { emit removed(); }, [this](const QString& error) { emit removeFailed(error); });
    co_await std::move(removing);
}
