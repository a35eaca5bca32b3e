#include "ui/workorders/workorder_sections_env.h"

#include "app/router/page_registry.h"
#include "app/router/router.h"
#include "core/async/detached.h"
#include "core/folders.h"
#include "device/wy_api_client.h"
#include "kit/reveal_file.h"
#include "model/discovered_device.h"
#include "platform/tb_client_service.h"
#include "storage/database_worker.h"
#include "storage/wy_device_repository.h"
#include "ui/device_home/device_overview.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

// The sheets and the attachment picker of the work-order area.
#include "ui/workorders/workorder_attachment_picker.h"
#include "ui/workorders/workorder_pickers.h"

namespace {

QCoro::Task<> saveDeviceLocally(QString deviceId, QString entityId, QString name)
{
    // Last seen now; a name already stored is kept.
    QCoro::Task<> saving
        = WyDeviceRepository(DatabaseWorker::instance()).saveDevice(deviceId, entityId, name, true, false);
    co_await std::move(saving);
}

QCoro::Task<std::optional<brenmor_client::WorkorderAttachmentRequest>> pickAttachmentRequest(QWidget* parent)
{
    QCoro::Task<std::optional<WorkorderAttachmentDraft>> picking = pickWorkorderAttachment(parent);
    const std::optional<WorkorderAttachmentDraft> draft = co_await std::move(picking);
    if (!draft) {
        co_return std::nullopt;
    }
    co_return draft->toRequest();
}

} // namespace

WorkorderSectionsEnvPtr productWorkorderSectionsEnv()
{
    auto e = std::make_shared<WorkorderSectionsEnv>();
    brenmor_client::ThingsboardClient* client = &brenmor_client::TbClientService::instance().client();
    e->client = client;
    e->push = pushOnRouter;
    e->saveDevice = saveDeviceLocally;
    e->setPlatformEntityId = [](QString entityId) { WyApiClient::instance().setEntityId(std::move(entityId)); };
    e->openDevicePage = [](QString deviceId) {
        DiscoveredDevice device;
        device.id = deviceId;
        runInBackground(openDeviceHomePage(device), QStringLiteral("Device page"));
    };
    e->projectPage = [](const brenmor_client::ProjectInfo& project) {
        return PageRegistry::instance().open(pageroutes::projectDetail, project);
    };
    e->pointPage = [](const brenmor_client::ProjectInfo& project, QStringList pointIds) {
        return PageRegistry::instance().open(pageroutes::pointDetail, ProjectPoints {project, std::move(pointIds)});
    };
    e->alarmCard = [](const brenmor_client::AlarmInfo& alarm, QWidget* parent) {
        QWidget* card = PageRegistry::instance().open(pageroutes::alarmCard, alarm);
        if (card) {
            card->setParent(parent);
        }
        return card;
    };
    e->chooseEntityType = [](QWidget* parent) { return chooseWorkorderEntityType(parent); };
    e->chooseRef = [client](QWidget* parent, QString type, std::optional<QString> projectId, QStringList excluded) {
        return selectWorkorderRef(
            parent, workorderRefLoaderFor(*client), std::move(type), std::move(projectId), std::move(excluded));
    };
    e->pickAttachment = pickAttachmentRequest;
    e->saveDirectory = [] { return getSaveDirectory(); };
    e->openFile = [](QString path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    e->revealFile = [](QString path) { revealInFileManager(path); };
    e->nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return e;
}
