/*
 * Opens a device's home page and completes when that page's task does.
 */
#include "ui/device_list/open_device_page.h"

#include "ui/device_home/device_overview.h"

QCoro::Task<> openDevicePage(DiscoveredDevice device)
{
    QCoro::Task<> opened = openDeviceHomePage(std::move(device));
    co_await std::move(opened);
}
