/*
 * Sets up device list tests with a scripted discovery service, a factory that keeps the services
 * it builds, a short way to make a device, and a base test class. The code under test calls the
 * factory; the test then reaches the newest service through last(), reads its calls and steers it
 * through saved and failWith. The factory copies its saved devices when factory() is called, so
 * they must be given before that. DeviceListTest sets language and addresses before the test body
 * and closes the databases after it.
 */
#pragma once

#include "app/l10n/app_localizer.h"
#include "core/log.h"
#include "core/outside_addresses.h"
#include "discovery/device_discovery_service.h"
#include "storage/database_worker.h"
#include "support/coro_test.h"
#include "support/fake_connectivity_watcher.h"
#include "support/log_lines.h"
#include "support/temp_app_dirs.h"
#include "ui/device_list/logic/device_list_discovery.h"
#include "ui/device_list/logic/discovery_service_adapter.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QStringList>

#include <chrono>
#include <memory>
#include <stdexcept>

using testsupport::logged;
using testsupport::logLines;

// A discovery service for the list's tests: it publishes what the test gives it and
// records every call.
class FakeDiscovery : public DeviceListDiscovery {
public:
    explicit FakeDiscovery(ScanSources sources)
        : sources(sources)
    {
    }

    ScanSources sources;
    // Sent as it stands by publish(). Edits record their call but leave this list alone, so a
    // removed device stays in it until the test changes it.
    QList<DiscoveredDevice> saved;
    QStringList calls;
    bool running = false;
    bool disposed = false;
    std::optional<QString> failWith; // edits fail with this text
    // Zero lets the pause finish without suspending; a positive delay makes it end in a later turn
    // of the event loop.
    std::chrono::milliseconds pauseDelay {0};

    bool isRunning() const override { return running; }
    QCoro::Task<> startDiscovery() override
    {
        calls << QStringLiteral("start");
        // A start while running is recorded but publishes nothing.
        if (running) {
            co_return;
        }
        running = true;
        publish();
    }
    void stopDiscovery() override
    {
        calls << QStringLiteral("stop");
        running = false;
    }
    void dispose() override
    {
        calls << QStringLiteral("dispose");
        running = false;
        disposed = true;
    }
    QCoro::Task<> loadSavedDevices() override
    {
        calls << QStringLiteral("load");
        publish();
        co_return;
    }
    QCoro::Task<> updateDevicePin(QString deviceId, bool pinned) override
    {
        // The bool is formatted as a number: pinning U1 gives "pin U1 1", unpinning it "pin U1 0".
        calls << QStringLiteral("pin %1 %2").arg(deviceId).arg(pinned);
        edit();
        co_return;
    }
    QCoro::Task<> updateDeviceName(QString deviceId, QString name) override
    {
        calls << QStringLiteral("name %1 %2").arg(deviceId, name);
        edit();
        co_return;
    }
    QCoro::Task<> saveDeviceAndUpdate(
        QString deviceId, QString name, bool updateName, std::optional<QString> ipAddress) override
    {
        // An absent address is written as a dash, for example "save SN1|SN1(manual)|1|-".
        calls << QStringLiteral("save %1|%2|%3|%4").arg(deviceId, name).arg(updateName).arg(ipAddress.value_or("-"));
        edit();
        co_return;
    }
    QCoro::Task<> removeDevice(QString deviceId) override
    {
        calls << QStringLiteral("remove %1").arg(deviceId);
        edit();
        co_return;
    }
    QCoro::Task<> pauseCloudPlatform() override
    {
        calls << QStringLiteral("pause");
        if (pauseDelay.count() > 0) {
            co_await QCoro::sleepFor(pauseDelay);
        }
    }
    QCoro::Task<> resumeCloudPlatform() override
    {
        calls << QStringLiteral("resume");
        co_return;
    }

    void publish() { emit devicesChanged(saved); }

private:
    // Runs after the call was recorded, so a failed edit shows in calls too. The exception reaches
    // the caller when it awaits the task, and nothing is published.
    void edit()
    {
        if (failWith) {
            throw std::runtime_error(failWith->toStdString());
        }
        publish();
    }
};

// Builds FakeDiscovery services and remembers them, newest last.
struct FakeDiscoveryFactory {
    // Shared with the functions that factory() returned, so the test sees services built later and
    // those functions outlive this struct.
    std::shared_ptr<QList<std::shared_ptr<FakeDiscovery>>> made
        = std::make_shared<QList<std::shared_ptr<FakeDiscovery>>>();
    QList<DiscoveredDevice> saved;

    DeviceListDiscoveryFactory factory()
    {
        auto list = made;
        auto devices = saved;
        return [list, devices](const ScanSources& sources) {
            auto service = std::make_shared<FakeDiscovery>(sources);
            service->saved = devices;
            list->append(service);
            return service;
        };
    }
    // Needs at least one built service. To look at a service after it was replaced, keep its
    // shared pointer from made.
    FakeDiscovery& last() const { return *made->last(); }
    int count() const { return static_cast<int>(made->size()); }
};

// Omitted fields are absent, which is not the same as empty: device("P1", QString()) has a name,
// and it is empty.
inline DiscoveredDevice device(const QString& id, std::optional<QString> name = std::nullopt,
    std::optional<QString> ip = std::nullopt, std::optional<QString> model = std::nullopt)
{
    DiscoveredDevice d;
    d.id = id;
    d.name = std::move(name);
    d.ipAddress = std::move(ip);
    d.model = std::move(model);
    return d;
}

// The discovery service with no source: the saved devices and their edits only.
inline std::shared_ptr<DeviceListDiscovery> savedDevicesOnly(ConnectivityWatcher& connectivity)
{
    return std::make_shared<DiscoveryServiceAdapter>(
        std::make_unique<DeviceDiscoveryService>(DiscoverySources {}, connectivity, DatabaseWorker::instance()));
}

// English texts, fresh folders, every address on loopback; open databases are closed
// before the folders go.
class DeviceListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare shown texts with English literals.
        AppLocalizer::instance().setLanguage(Language::en_US);
        OutsideAddresses addresses;
        addresses.deviceGatewayHost = QStringLiteral("127.0.0.1");
        addresses.deviceGatewayPort = 9;
        addresses.dnsSdGroup = QStringLiteral("127.0.0.1");
        addresses.platformBaseUrl = QStringLiteral("http://127.0.0.1:9");
        addresses.updateHost = QStringLiteral("http://127.0.0.1:9");
        OutsideAddresses::setCurrent(addresses);
        clearLogs();
    }
    void TearDown() override
    {
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
        testsupport::runTask(DatabaseWorker::instance().closeAllDatabases());
        clearLogs();
        AppLocalizer::instance().setLanguage(Language::zh_CN);
    }

    // Destroyed with the fixture, after TearDown() has returned.
    testsupport::TempAppDirs dirs;
};
