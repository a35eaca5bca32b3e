/*
 * Merges what several discovery sources find into one stored device table and publishes that table
 * whole. A batch travels from a source's results signal through onBatch to merge, which saves the
 * entries and then calls load to read the table back and emit it. The longer operations are static
 * coroutines that hold a guarded pointer to the service and test it again after a wait. Each start
 * and stop raises a run number, so a coroutine suspended across a stop finds its run outdated and
 * ends.
 */
#include "discovery/device_discovery_service.h"

#include "core/error_text.h"
#include "core/log.h"
#include "core/path_component.h"
#include "discovery/cloud_platform.h"
#include "discovery/http_connect.h"
#include "discovery/mdns_lookup.h"
#include "discovery/wifi_hotspot.h"
#include "discovery/wifi_scanner.h"
#include "storage/device_database.h"
#include "storage/wy_device_repository.h"

namespace {

// The source names of the log lines, in start order.
const std::array<QString, 4> kSourceNames = {QStringLiteral("MdnsLookup"), QStringLiteral("HttpConnect"),
    QStringLiteral("WifiHotspot"), QStringLiteral("CloudPlatform")};

} // namespace

DiscoverySources systemDiscoverySources(const DeviceDiscoveryOptions& options, brenmor_client::TbClientService& login)
{
    // A source whose option is off stays a null pointer, and the service skips null entries
    // wherever it walks its sources.
    DiscoverySources sources;
    if (options.localNetwork) {
        sources.mdnsLookup = std::make_unique<MdnsLookup>();
        sources.httpConnect = std::make_unique<HttpConnect>();
    }
    if (options.wifiHotspot) {
        sources.wifiHotspot = std::make_unique<WifiHotspot>(createSystemWifiScanner());
    }
    if (options.cloudPlatform) {
        sources.cloudPlatform = std::make_unique<CloudPlatform>(login, CloudPlatform::Options {});
    }
    return sources;
}

DeviceDiscoveryService::DeviceDiscoveryService(
    Sources sources, ConnectivityWatcher& connectivity, DatabaseWorker& worker, QObject* parent)
    : QObject(parent)
    , m_database(worker)
    , m_devices(worker)
    , m_connectivity(&connectivity)
{
    // Registered so that device values and lists can travel through queued signal connections.
    qRegisterMetaType<DiscoveredDevice>();
    qRegisterMetaType<QList<DiscoveredDevice>>();
    // The position in this array is the source's identity: the accessors mdnsLookup() to
    // cloudPlatform() read indexes 0 to 3, and kSourceNames must keep the same order for the log
    // lines.
    m_sources = {std::move(sources.mdnsLookup), std::move(sources.httpConnect), std::move(sources.wifiHotspot),
        std::move(sources.cloudPlatform)};
    subscribeSources();
}

DeviceDiscoveryService::~DeviceDiscoveryService()
{
    // The sources still exist here. The QObject base would cut the connections only after the
    // members are destroyed, too late for a signal sent during their destruction.
    QObject::disconnect(m_connectivitySubscription);
    for (QMetaObject::Connection& subscription : m_sourceSubscriptions) {
        QObject::disconnect(subscription);
    }
}

void DeviceDiscoveryService::subscribeSources()
{
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        if (m_sources[i]) {
            m_sourceSubscriptions[i]
                = connect(m_sources[i].get(), &DiscoveryService::results, this, &DeviceDiscoveryService::onBatch);
        }
    }
}

// Publishing

void DeviceDiscoveryService::publishDevices(const QList<DiscoveredDevice>& devices)
{
    // A load that was waiting for the database when dispose ran still ends here, and its result is
    // dropped.
    if (!m_disposed) {
        emit devicesStream(devices);
    }
}

QCoro::Task<> DeviceDiscoveryService::loadSavedDevices()
{
    return load(Self(this));
}

QCoro::Task<> DeviceDiscoveryService::load(Self self)
{
    if (!self) {
        co_return; // nobody left to publish to
    }
    try {
        auto query = self->m_database.listSavedDevices();
        const QList<DiscoveredDevice> devices = co_await std::move(query);
        // The service may have been destroyed while the query ran.
        if (self) {
            self->publishDevices(devices);
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("加载保存的设备失败: ") + exceptionText(e));
    }
}

// Start, stop, dispose

QCoro::Task<> DeviceDiscoveryService::startDiscovery()
{
    // The coroutine gets a guarded pointer as a parameter, kept in its own frame, so it never
    // relies on `this` after a wait.
    return start(Self(this));
}

QCoro::Task<> DeviceDiscoveryService::start(Self self)
{
    if (!self || self->m_running || self->m_disposed) {
        co_return;
    }
    // Set before the first wait, so a second call returns at once instead of starting the sources
    // twice.
    self->m_running = true;
    self->m_seen.clear();
    const quint64 run = ++self->m_run;
    // load handles its own database errors, so a failed read does not keep the sources from
    // starting.
    co_await load(self);

    // A stop while starting wins: no source starts after it.
    for (std::size_t i = 0; i < kSourceNames.size(); ++i) {
        // Comparing the number catches more than m_running alone. If this start is run 1 and a
        // stop and a new start happen during a wait, m_run is 3 and m_running is true again, yet
        // runs(1) is false and this coroutine leaves the sources to the new one.
        if (!self || !self->runs(run)) {
            co_return;
        }
        DiscoveryService* source = self->m_sources[i].get();
        if (!source) {
            continue;
        }
        try {
            co_await source->start();
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("启动 ") + kSourceNames[i] + QStringLiteral(" 失败: ") + exceptionText(e));
        }
    }
    if (!self || !self->runs(run) || !self->m_connectivity) {
        co_return;
    }
    // Subscribed only after the source loop, so a connectivity change cannot restart sources that
    // are still being started here. Dropping the previous connection first keeps one change from
    // being handled twice.
    QObject::disconnect(self->m_connectivitySubscription);
    self->m_connectivitySubscription = QObject::connect(self->m_connectivity.data(),
        &ConnectivityWatcher::connectivityChanged, self.data(), &DeviceDiscoveryService::onConnectivityChanged);
}

void DeviceDiscoveryService::stopDiscovery()
{
    m_running = false;
    m_seen.clear();
    // Ends a start or restart that is suspended now: its run number no longer matches at its next
    // check.
    ++m_run;
    QObject::disconnect(m_connectivitySubscription);
    m_connectivitySubscription = {};
    for (const auto& source : m_sources) {
        if (source) {
            // A QCoro task begins running when called, so the stop is under way even though the
            // returned task is dropped.
            source->stop(); // not waited for
        }
    }
}

void DeviceDiscoveryService::dispose()
{
    if (m_disposed) {
        return;
    }
    stopDiscovery();
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        QObject::disconnect(m_sourceSubscriptions[i]);
        m_sourceSubscriptions[i] = {};
        if (m_sources[i]) {
            m_sources[i]->dispose();
        }
    }
    m_disposed = true;
}

// Connectivity

void DeviceDiscoveryService::onConnectivityChanged(const QList<ConnectivityKind>& kinds)
{
    if (!m_running) {
        return;
    }
    debugLog(QStringLiteral("网络状态变化: ") + connectivityText(kinds));
    // Hands over the current run number, so a stop during the restart keeps the sources from being
    // started again.
    restartSources(Self(this), m_run);
}

QCoro::Task<> DeviceDiscoveryService::restartSources(Self self, quint64 run)
{
    // The local-network sources: both stopped, then both started without waiting.
    try {
        // The pointer is used untested because the caller passes a live service and the coroutine
        // runs at once up to its first wait.
        if (DiscoveryService* mdns = self->mdnsLookup()) {
            co_await mdns->stop();
        }
        if (!self || !self->runs(run)) {
            co_return;
        }
        if (DiscoveryService* http = self->httpConnect()) {
            co_await http->stop();
        }
        if (!self || !self->runs(run)) {
            co_return;
        }
        const QString failure = QStringLiteral("重启 LocalNetwork 失败: ");
        // Neither start is awaited, so the second does not wait for the first. Their failures
        // could not reach the catch below, which is why startLogged logs them itself.
        startLogged(self->mdnsLookup(), failure);
        startLogged(self->httpConnect(), failure);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("重启 LocalNetwork 失败: ") + exceptionText(e));
    }
    // Needed after the catch too: the exception may have come from a wait during which the service
    // was stopped or destroyed.
    if (!self || !self->runs(run)) {
        co_return;
    }
    // The hotspot scan: one new scan.
    try {
        if (DiscoveryService* hotspot = self->wifiHotspot()) {
            co_await hotspot->stop();
            if (!self || !self->runs(run)) {
                co_return;
            }
            startLogged(self->wifiHotspot(), QStringLiteral("重启 WifiHotspot 失败: "));
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("重启 WifiHotspot 失败: ") + exceptionText(e));
    }
}

QCoro::Task<> DeviceDiscoveryService::startLogged(QPointer<DiscoveryService> source, QString failure)
{
    if (!source) {
        co_return;
    }
    try {
        co_await source->start();
    } catch (const std::exception& e) {
        debugLog(failure + exceptionText(e));
    }
}

// Merging the batches of the sources

void DeviceDiscoveryService::onBatch(const QList<DiscoveredDevice>& batch)
{
    if (!m_running || batch.isEmpty()) {
        return;
    }
    merge(Self(this), batch);
}

// The batch is taken by value because the signal's reference may be gone once the coroutine first
// waits.
QCoro::Task<> DeviceDiscoveryService::merge(Self self, QList<DiscoveredDevice> batch)
{
    bool saved = false;
    try {
        for (const DiscoveredDevice& entry : batch) {
            if (!self) {
                co_return;
            }
            const QString id = entry.id.trimmed();
            if (id.isEmpty()) {
                continue;
            }
            // Only this entry is skipped; the rest of the batch is still saved.
            if (!isSafePathComponent(id)) {
                errorLog(QStringLiteral("Discovered device skipped, its id cannot name a folder: ") + id);
                continue;
            }
            QString name = entry.name.value_or(QString()).trimmed();
            // A nameless device is saved under its id. For id "AB12" with a blank name, `name !=
            // id` below is false, so the placeholder does not replace a stored name.
            if (name.isEmpty()) {
                name = id;
            }
            // True only for the first sighting in a run. The id is noted before the wait, so an
            // overlapping batch with the same id passes false.
            const bool updateLastSeen = !self->m_seen.contains(id);
            self->m_seen.insert(id);

            WyDeviceRepository::SaveOptions options;
            options.ipAddress = entry.ipAddress;
            options.model = entry.model;
            if (entry.port) {
                options.port = *entry.port;
            }
            auto save = self->m_devices.saveDevice(id, entry.entityUuid, name, updateLastSeen, name != id, options);
            co_await std::move(save);
            saved = true;
        }
    } catch (const std::exception& e) {
        // The rest of the batch is dropped; the next batch is handled normally.
        errorLog(QStringLiteral("Discovered devices not saved: ") + exceptionText(e));
        co_return;
    }
    // A batch whose entries were all skipped changed nothing, so nothing is published.
    if (saved && self) {
        co_await load(self);
    }
}

// Edits of the list page

QCoro::Task<> DeviceDiscoveryService::publishAfter(Self self, QCoro::Task<> edit)
{
    // An exception from the edit leaves the coroutine here, which skips the load and carries the
    // error to the caller.
    co_await std::move(edit);
    if (self) {
        co_await load(self);
    }
}

QCoro::Task<> DeviceDiscoveryService::updateDevicePin(QString deviceId, bool pinned)
{
    return publishAfter(Self(this), m_database.updateDevicePin(deviceId, pinned));
}

QCoro::Task<> DeviceDiscoveryService::updateDeviceName(QString deviceId, QString name)
{
    return publishAfter(Self(this), m_database.updateDeviceName(deviceId, name));
}

QCoro::Task<> DeviceDiscoveryService::saveDeviceAndUpdate(
    QString deviceId, QString name, bool updateName, std::optional<QString> ipAddress)
{
    // This method is itself a coroutine, so the exception is delivered when the caller awaits the
    // task, not at the call.
    if (!isSafePathComponent(deviceId)) {
        errorLog(QStringLiteral("Device not saved, its id cannot name a folder: ") + deviceId);
        throw UnsafePathComponentError(deviceId);
    }
    // Shares m_seen with merge, so a device saved by hand while discovery runs counts as already
    // seen when a batch brings it.
    const bool updateLastSeen = !m_seen.contains(deviceId);
    m_seen.insert(deviceId);
    WyDeviceRepository::SaveOptions options;
    options.ipAddress = std::move(ipAddress);
    auto save = m_devices.saveDevice(deviceId, std::nullopt, name, updateLastSeen, updateName, options);
    auto edit = publishAfter(Self(this), std::move(save));
    co_await std::move(edit);
}

QCoro::Task<> DeviceDiscoveryService::removeDevice(QString deviceId)
{
    return publishAfter(Self(this), m_devices.deleteDevice(deviceId));
}

// The platform source

QCoro::Task<> DeviceDiscoveryService::pauseCloudPlatform()
{
    if (DiscoveryService* cloud = cloudPlatform()) {
        return cloud->stop();
    }
    // Without a platform source the caller still gets a task it can await, one that is already
    // finished.
    return []() -> QCoro::Task<> { co_return; }();
}

QCoro::Task<> DeviceDiscoveryService::resumeCloudPlatform()
{
    DiscoveryService* cloud = cloudPlatform();
    // After stopDiscovery a resume does nothing, so closing a device page cannot revive the
    // source.
    if (cloud && m_running) {
        return cloud->start();
    }
    return []() -> QCoro::Task<> { co_return; }();
}
