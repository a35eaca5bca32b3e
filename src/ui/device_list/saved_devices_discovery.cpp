/*
 * Serves the device list from the database alone. Each edit awaits its write and then reloads and
 * emits the whole list, so listeners get the stored state. A write that throws passes its
 * exception to the caller and skips the reload, while a failed reload is only logged.
 */
#include "ui/device_list/saved_devices_discovery.h"

#include "app/startup/detached.h"
#include "core/log.h"
#include "storage/device_database.h"
#include "storage/wy_device_repository.h"

QCoro::Task<> SavedDevicesDiscovery::startDiscovery()
{
    // A start during a run does nothing, and dispose() rules out later starts for good.
    if (m_running || m_disposed) {
        co_return;
    }
    m_running = true;
    m_seen.clear();
    co_await loadSavedDevices();
}

void SavedDevicesDiscovery::stopDiscovery()
{
    m_running = false;
    m_seen.clear();
}

void SavedDevicesDiscovery::dispose()
{
    stopDiscovery();
    m_disposed = true;
}

QCoro::Task<> SavedDevicesDiscovery::loadSavedDevices()
{
    try {
        QCoro::Task<QList<DiscoveredDevice>> listing = DeviceDatabase::listSavedDevices();
        const QList<DiscoveredDevice> devices = co_await std::move(listing);
        // Tests m_disposed and not m_running, so edits made outside a run are published too.
        // Members are used after the wait, so the object must outlive the task.
        if (!m_disposed) {
            emit devicesChanged(devices);
        }
    } catch (...) {
        debugLog(QStringLiteral("加载保存的设备失败: ") + exceptionText(std::current_exception()));
    }
}

QCoro::Task<> SavedDevicesDiscovery::updateDevicePin(QString deviceId, bool pinned)
{
    QCoro::Task<> update = DeviceDatabase::updateDevicePin(deviceId, pinned);
    co_await std::move(update);
    co_await loadSavedDevices();
}

QCoro::Task<> SavedDevicesDiscovery::updateDeviceName(QString deviceId, QString name)
{
    QCoro::Task<> update = DeviceDatabase::updateDeviceName(deviceId, name);
    co_await std::move(update);
    co_await loadSavedDevices();
}

QCoro::Task<> SavedDevicesDiscovery::saveDeviceAndUpdate(QString deviceId, QString name, bool updateName,
                                                         std::optional<QString> ipAddress)
{
    // True for the first save of an id since the last start or stop, as both clear m_seen.
    const bool firstSighting = !m_seen.contains(deviceId);
    m_seen.insert(deviceId);
    // A local of the coroutine, so it lives until the awaited save is done.
    WyDeviceRepository repository;
    WyDeviceRepository::SaveOptions options;
    options.ipAddress = ipAddress;
    QCoro::Task<> save = repository.saveDevice(deviceId, std::nullopt, name, firstSighting, updateName, options);
    co_await std::move(save);
    co_await loadSavedDevices();
}

QCoro::Task<> SavedDevicesDiscovery::removeDevice(QString deviceId)
{
    WyDeviceRepository repository;
    QCoro::Task<> remove = repository.deleteDevice(deviceId);
    co_await std::move(remove);
    co_await loadSavedDevices();
}
