#pragma once

#include "model/discovered_device.h"

#include <QCoroTask>

// Pushes the page of a device over the current page and completes once it has been
// closed (at once when there is no router).
QCoro::Task<> openDevicePage(DiscoveredDevice device);
