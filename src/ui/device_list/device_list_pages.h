#pragma once

#include "ui/device_list/device_discovery_page.h"

#include <QCoroTask>

#include <optional>

class PageRegistry;

// Renames a device through a device client of its own: no local address, so the call
// goes through the platform's two-way RPC for the entity id (and fails without one).
QCoro::Task<> renameThroughPlatform(std::optional<QString> entityUuid, QString name);

// The page's collaborators in the application: the shared preference store, login,
// device client, router and update check.
DeviceListPageDeps productDeviceListDeps();

// Registers the device list for the route "wy_home".
void registerDeviceListPages(PageRegistry& pages);
