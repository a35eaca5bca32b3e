/*
 * Gives pages their services and actions through one context object, so that they need not reach
 * for the singletons themselves. productPageContext() fills the context with the product's router,
 * login service, storage and desktop functions. The accessors at the top choose between what a
 * context holds and a default.
 */
#include "app/pages/page_context.h"

#include "app/router/router.h"
#include "core/folders.h"
#include "device/wy_api_client.h"
#include "kit/kit_toast.h"
#include "kit/reveal_file.h"
#include "model/discovered_device.h"
#include "platform/tb_client_service.h"
#include "storage/database_worker.h"
#include "storage/wy_device_repository.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

brenmor_client::ThingsboardClient* PageContext::platformClient() const
{
    // A client set directly wins over the login service's; with neither the result is null, which
    // callers must handle.
    if (client) {
        return client;
    }
    return login ? &login->client() : nullptr;
}

WyApiClient& PageContext::apiClient() const
{
    // Falls back to the shared client, so the reference is valid even in a context without one.
    return api ? *api : WyApiClient::instance();
}

qint64 PageContext::nowMs() const
{
    return now ? now() : QDateTime::currentMSecsSinceEpoch();
}

namespace {

// The id is taken by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<bool> isDeviceSavedLocally(QString deviceId)
{
    QCoro::Task<std::optional<Device>> reading
        = WyDeviceRepository(DatabaseWorker::instance()).getSavedDeviceById(deviceId);
    // QCoro tasks can be moved but not copied, hence the std::move.
    const std::optional<Device> saved = co_await std::move(reading);
    co_return saved.has_value();
}

QCoro::Task<> saveDeviceLocally(QString deviceId, QString entityId, QString name)
{
    // Last seen now; a name already stored is kept.
    QCoro::Task<> saving
        = WyDeviceRepository(DatabaseWorker::instance()).saveDevice(deviceId, entityId, name, true, false);
    co_await std::move(saving);
}

// The desktop's way of handing a file on: the file on the clipboard, for pasting into
// a mail, a chat or a folder.
bool copyFileToClipboard(const QString& path)
{
    // A missing file leaves the clipboard as it was.
    if (!QFileInfo::exists(path)) {
        return false;
    }
    auto* data = new QMimeData();
    data->setUrls({QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())});
    // The path as text serves programs that paste text and cannot take a file.
    data->setText(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    // The clipboard takes ownership of data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
    return true;
}

} // namespace

std::shared_ptr<PageContext> productPageContext()
{
    auto c = std::make_shared<PageContext>();
    c->push = pushOnRouter;
    c->back = backOnRouter;
    c->go = [](QString location) {
        // Looked up on each call, so the context can be made before the router; without a router
        // nothing happens.
        if (Router* router = Router::instance()) {
            router->go(location);
        }
    };
    c->login = &brenmor_client::TbClientService::instance();
    c->api = &WyApiClient::instance();
    c->now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    c->saveDirectory = [] { return getSaveDirectory(); };
    c->openFile = [](QString path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    c->revealFile = [](QString path) { revealInFileManager(path); };
    c->shareFile = [](QString path) { return copyFileToClipboard(path); };
    c->toast = [](QWidget* anchor, QString text, bool failure) {
        KitToast::show(anchor, text, failure ? KitToast::Kind::failure : KitToast::Kind::info);
    };
    c->isDeviceSaved = isDeviceSavedLocally;
    c->saveDevice = saveDeviceLocally;
    c->setPlatformEntityId = [](QString entityId) { WyApiClient::instance().setEntityId(std::move(entityId)); };
    c->openDevicePage = [](QString deviceId) {
        // Only the id is filled in; the other fields passed to the device page keep their
        // defaults.
        DiscoveredDevice device;
        device.id = std::move(deviceId);
        pushRoutePage(pushOnRouter, pageroutes::devicePage, device);
    };
    return c;
}
