#pragma once

#include "app/pages/page_context.h"
#include "ui/device_list/device_discovery_page.h"

#include <QCoroTask>

#include <optional>

class PageRegistry;

// Renames a device through a device client of its own: no local address, so the call
// goes through the platform's two-way RPC for the entity id (and fails without one).
QCoro::Task<> renameThroughPlatform(std::optional<QString> entityUuid, QString name);

// The page's collaborators in the application: the page context, the shared preference
// store, the discovery service, the device client and the update check.
DeviceListPageDeps productDeviceListDeps(const PageContextPtr& context);

// Registers the device list for the route "wy_home".
void registerDeviceListPages(PageRegistry& pages, const PageContextPtr& context);
