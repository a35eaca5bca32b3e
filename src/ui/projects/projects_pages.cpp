#include "ui/projects/projects_pages.h"

#include "app/l10n/app_l10n.h"
#include "app/router/page_registry.h"
#include "app/router/router.h"
#include "core/async/detached.h"
#include "core/folders.h"
#include "device/wy_api_client.h"
#include "kit/kit_file_dialog.h"
#include "kit/reveal_file.h"
#include "model/discovered_device.h"
#include "platform/tb_client_service.h"
#include "storage/database_worker.h"
#include "storage/wy_device_repository.h"
#include "ui/device_home/device_overview.h"
#include "ui/projects/data_center_page.h"
#include "ui/projects/point_detail_page.h"
#include "ui/projects/project_detail_page.h"
#include "ui/projects/project_list_page.h"
#include "ui/projects/projects_widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

namespace {

QCoro::Task<bool> isDeviceSavedLocally(QString deviceId)
{
    QCoro::Task<std::optional<Device>> reading
        = WyDeviceRepository(DatabaseWorker::instance()).getSavedDeviceById(deviceId);
    const std::optional<Device> saved = co_await std::move(reading);
    co_return saved.has_value();
}

QCoro::Task<> saveDeviceLocally(QString deviceId, QString entityId)
{
    // Named by its own id; a row saved meanwhile keeps its name.
    QCoro::Task<> saving
        = WyDeviceRepository(DatabaseWorker::instance()).saveDevice(deviceId, entityId, deviceId, true, false);
    co_await std::move(saving);
}

// The desktop's way of handing a file on: the file on the clipboard, for pasting into
// a mail, a chat or a folder.
bool copyFileToClipboard(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        return false;
    }
    auto* data = new QMimeData();
    data->setUrls({QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())});
    data->setText(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    QApplication::clipboard()->setMimeData(data);
    return true;
}

QCoro::Task<std::optional<QString>> chooseImage(QWidget* parent)
{
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir()) {
        start = QDir::homePath();
    }
    const AppL10n& t = AppL10n::current();
    QCoro::Task<std::optional<QString>> choosing
        = kitChooseOpenFile(parent, KitOpenFileRequest {t.projectFloorPlan(), start, t.imageFileFilter()});
    co_return co_await std::move(choosing);
}

} // namespace

ProjectsEnvPtr productProjectsEnv()
{
    static const ProjectsEnvPtr env = [] {
        auto e = std::make_shared<ProjectsEnv>();
        e->login = &brenmor_client::TbClientService::instance();
        e->push = pushOnRouter;
        e->back = backOnRouter;
        e->isDeviceSaved = isDeviceSavedLocally;
        e->saveDevice = saveDeviceLocally;
        e->setPlatformEntityId = [](QString entityId) { WyApiClient::instance().setEntityId(std::move(entityId)); };
        e->openDevicePage = [](QString deviceId) {
            DiscoveredDevice device;
            device.id = deviceId;
            runInBackground(openDeviceHomePage(device), QStringLiteral("Device page"));
        };
        e->saveDirectory = [] { return getSaveDirectory(); };
        e->openFile = [](QString path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
        e->revealFile = revealInFileManager;
        e->shareFile = copyFileToClipboard;
        e->chooseImageFile = chooseImage;
        e->images = std::make_shared<PlanImages>();
        return e;
    }();
    return env;
}

void registerProjectsPages(PageRegistry& pages)
{
    pages.set(
        QStringLiteral("project_list"), [](const RouteMatch&) { return new ProjectListPage(productProjectsEnv()); });
    pages.set(QStringLiteral("data_center"),
        [](const RouteMatch&) { return new DataCenterPage(productProjectsEnv(), false, std::nullopt); });
    pages.set(pageroutes::projectDetail, [](const brenmor_client::ProjectInfo& project) {
        return new ProjectDetailPage(productProjectsEnv(), project);
    });
    pages.set(pageroutes::pointDetail, [](const ProjectPoints& points) {
        return new PointDetailPage(productProjectsEnv(), points.project, points.pointIds);
    });
}
