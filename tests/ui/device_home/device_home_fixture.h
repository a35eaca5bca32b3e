#pragma once

// A simulated device on loopback, fresh folders and a device page configuration that
// points at them: the device API client of the test, short waits, a recording page
// stack and sync stop, and every database handle closed before the folders go.

#include "app/device_page/device_home_config.h"
#include "app/l10n/app_localizer.h"
#include "core/log.h"
#include "core/outside_addresses.h"
#include "device/wy_api_client.h"
#include "model/scale_converter.h"
#include "storage/database_worker.h"
#include "storage/wy_device_repository.h"
#include "support/coro_test.h"
#include "support/simulated_device.h"
#include "support/temp_app_dirs.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

class DeviceHomeTest : public ::testing::Test {
protected:
    static constexpr const char* kDeviceId = "WY-M4R-0001";

    void SetUp() override
    {
        clearLogs();
        AppLocalizer::instance().setLanguage(Language::en_US);
        device = testsupport::startQuietDevice(deviceId(), model());
        ASSERT_NE(device, nullptr);
        // The gateway is the simulated device: a device page opened without a saved
        // address reaches it there.
        OutsideAddresses loopback;
        loopback.deviceGatewayHost = QStringLiteral("127.0.0.1");
        loopback.deviceGatewayPort = device->port();
        loopback.dnsSdGroup = QStringLiteral("127.0.0.1");
        loopback.platformBaseUrl = QStringLiteral("http://127.0.0.1:9");
        loopback.updateHost = QStringLiteral("http://127.0.0.1:9");
        OutsideAddresses::setCurrent(loopback);
        ScaleConverter::setDeviceResolution(QSizeF(3840, 2160));
    }

    void TearDown() override
    {
        pushed.clear();
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
        device.reset();
        testsupport::runTask(DatabaseWorker::instance().closeAllDatabases());
        clearLogs();
        AppLocalizer::instance().setLanguage(Language::zh_CN);
    }

    virtual QString model() const { return QStringLiteral("M4R"); }
    QString deviceId() const { return QString::fromLatin1(kDeviceId); }

    // The configuration of the pages under test, with a page context of its own (see
    // contextOf()); `now` stays the system clock unless set.
    DeviceHomeConfigPtr config()
    {
        auto context = std::make_shared<PageContext>();
        context->api = &api;
        context->now = now;
        context->push = [this](QWidget* page) { pushed.emplace_back(page); };
        context->back = [this] {
            if (!pushed.empty()) {
                pushed.pop_back();
            }
        };
        auto config = std::make_shared<DeviceHomeConfig>();
        config->context = context;
        config->connection.heartbeatInterval = std::chrono::milliseconds(300);
        config->connection.localConnectTimeout = std::chrono::seconds(2);
        config->connection.deviceChannel.openTimeout = std::chrono::seconds(2);
        config->connection.deviceChannel.probeConnectTimeout = std::chrono::seconds(2);
        config->timings.clockCheckPoll = std::chrono::milliseconds(20);
        config->timings.clockCheckRetry = std::chrono::milliseconds(60);
        config->timings.cloudRefresh = std::chrono::hours(1);
        config->timings.firstTargetDelay = std::chrono::milliseconds(50);
        config->timings.pictureAfterLight = std::chrono::milliseconds(50);
        config->sendSyncStop = [this] { ++syncStops; };
        return config;
    }

    // The page context of a configuration that config() made, for a test to change before
    // the pages are made.
    static PageContext& contextOf(const std::shared_ptr<DeviceHomeConfig>& config)
    {
        return *std::const_pointer_cast<PageContext>(config->context);
    }

    // The device's row in "main.db" at the simulator's address.
    void saveDevice()
    {
        WyDeviceRepository::SaveOptions at;
        at.ipAddress = QStringLiteral("127.0.0.1");
        at.port = device->port();
        testsupport::runTask(WyDeviceRepository(DatabaseWorker::instance())
                                 .saveDevice(deviceId(), std::nullopt, QStringLiteral("Bridge"), true, true, at));
    }

    testsupport::TempAppDirs dirs;
    std::unique_ptr<devicesim::DeviceSimulator> device;
    WyApiClient api;
    std::function<qint64()> now;
    int syncStops = 0;
    std::vector<std::unique_ptr<QWidget>> pushed;
};
