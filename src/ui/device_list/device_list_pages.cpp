/*
 * Connects the device list page to the application's real services and registers it as a route.
 * Each time the route's factory runs, productDeviceListDeps() collects the services into a fresh
 * set of dependencies for the new page.
 */
#include "ui/device_list/device_list_pages.h"

#include "app/l10n/device_error_text.h"
#include "app/router/page_registry.h"
#include "app/settings/app_config_cao.h"
#include "app/settings/preference_store.h"
#include "app/update/update_manager.h"
#include "core/log.h"
#include "device/wy_api_client.h"
#include "discovery/wifi_scanner.h"
#include "ui/device_home/device_overview.h"
#include "ui/device_list/logic/discovery_service_adapter.h"

#include <stdexcept>

QCoro::Task<> renameThroughPlatform(std::optional<QString> entityUuid, QString name)
{
    // A client of its own, because the entity id is state of the client: setting it on the shared
    // instance would redirect the calls made there. Only the platform link is taken over.
    WyApiClient client;
    client.setPlatformLink(WyApiClient::instance().platformLink());
    client.setEntityId(std::move(entityUuid));
    std::exception_ptr failure;
    try {
        QCoro::Task<DeviceHttpResponse> call = client.setDeviceName(name);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Callers get one exception type whose text is already worded for display, in UTF-8.
        throw std::runtime_error(deviceErrorText(failure).toStdString());
    }
}

namespace {

PreferenceStore& preferenceStore()
{
    SpStorage& storage = SpStorage::instance();
    try {
        storage.initSp();
        return storage.store();
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("The preference store cannot be opened, the device list keeps its choices only "
                                "until the application ends: ")
            + QString::fromUtf8(e.what()));
    }
    // Static, so the pointer stored in the page's dependencies stays valid, and pages that fall
    // back share the same choices.
    static MemoryPreferenceStore fallback;
    return fallback;
}

} // namespace

DeviceListPageDeps productDeviceListDeps(const PageContextPtr& context)
{
    // probeNetwork and probeTiming keep their defaults.
    DeviceListPageDeps deps;
    deps.context = context;
    deps.makeDiscovery = DiscoveryServiceAdapter::make;
    deps.preferences = &preferenceStore();
    // Wrapped in a lambda so that no scanner is created until the page asks for one.
    deps.wifiScanner = [] { return createSystemWifiScanner(); };
    deps.checkActive = platformActiveCheck();
    deps.setPlatformEntityId = [](const std::optional<QString>& id) { WyApiClient::instance().setEntityId(id); };
    deps.openDevicePage = [context](DiscoveredDevice device) { return openDeviceHomePage(context, std::move(device)); };
    deps.renameOnDevice = renameThroughPlatform;
    deps.startUpdateCheck = [](QWidget* page) { UpdateManager::instance().checkOncePerProcess(page); };
    return deps;
}

void registerDeviceListPages(PageRegistry& pages, const PageContextPtr& context)
{
    pages.set(QStringLiteral("wy_home"),
        [context](const RouteMatch&) { return new DeviceDiscoveryPage(productDeviceListDeps(context)); });
}
