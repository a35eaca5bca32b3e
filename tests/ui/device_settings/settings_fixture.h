#pragma once

// The device page's test fixture with a simulated platform and a platform login service
// that can sign in there (support/device_page_platform_fixture.h), the device page's
// attribute holder, and a window that holds the views under test. The MQTT gateway
// settings point at loopback too.

#include "app/settings/app_config_bloc.h"
#include "kit/kit_dialog.h"
#include "kit/kit_toast.h"
#include "state/wy_device_bloc.h"
#include "support/device_page_platform_fixture.h"
#include "support/fake_connectivity_watcher.h"

#include <QApplication>
#include <QPushButton>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

class SettingsTest : public testsupport::DevicePagePlatformTest {
protected:
    void SetUp() override
    {
        DevicePagePlatformTest::SetUp();
        OutsideAddresses addresses = OutsideAddresses::current();
        addresses.mqttGatewayHost = QStringLiteral("127.0.0.1");
        addresses.mqttLegacyGatewayHost = QStringLiteral("127.0.0.2");
        OutsideAddresses::setCurrent(addresses);
        quickApi.rebase(device->baseUrl());
        appConfig = std::make_unique<AppConfigBloc>([](const AppConfigPo&) { return true; }, &connectivity);
        AppConfigBloc::setInstance(appConfig.get());
        window = std::make_unique<QWidget>();
        window->resize(900, 760);
        window->show();
    }

    void TearDown() override
    {
        window.reset();
        holder.reset();
        AppConfigBloc::setInstance(nullptr);
        appConfig.reset();
        DevicePagePlatformTest::TearDown();
    }

    // The device saved on this computer with the given platform id.
    void saveWithEntity(const QString& entity)
    {
        WyDeviceRepository::SaveOptions at;
        at.ipAddress = QStringLiteral("127.0.0.1");
        at.port = device->port();
        runTask(WyDeviceRepository(DatabaseWorker::instance())
                    .saveDevice(deviceId(), entity, QStringLiteral("Bridge"), true, true, at));
    }

    void setAdvancedMode(bool on) { appConfig->switchAdvancedMode(on); }

    // The device page's scope with its attribute holder; the attributes read first
    // unless `readAttributes` is false. With `quick` the device calls give up after
    // 600 ms (a device that does not answer).
    DeviceScope openDevice(bool readAttributes = true, bool quick = false)
    {
        auto cfg = std::const_pointer_cast<DeviceHomeConfig>(config());
        contextOf(cfg).login = service.get();
        if (quick) {
            contextOf(cfg).api = &quickApi;
        }
        holder = std::make_unique<WyDeviceBloc>(
            deviceId(), QStringLiteral("127.0.0.1"), WyDeviceRepository(DatabaseWorker::instance(), cfg->apiClient()));
        if (readAttributes) {
            runTask(holder->loadDeviceAttributes());
            EXPECT_TRUE(holder->state().deviceAttribute.has_value());
        }
        DeviceScope scope;
        scope.attributes = holder.get();
        scope.config = cfg;
        return scope;
    }

    template <typename View> View* show(View* view)
    {
        view->setParent(window.get());
        view->resize(450, 700);
        view->show();
        return view;
    }

    QStringList toasts() const
    {
        QStringList out;
        for (const QWidget* top : QApplication::topLevelWidgets()) {
            for (const KitToast* t : top->findChildren<KitToast*>()) {
                out << t->text();
            }
        }
        return out;
    }

    bool toastShown(const QString& text, std::chrono::milliseconds within = 5s) const
    {
        return waitUntil([&] { return toasts().contains(text); }, within);
    }

    // The open dialog of the kit whose object name (or title text) is given; nullptr when none.
    KitDialog* openDialog(const QString& objectName = {}) const
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (KitDialog* d : top->findChildren<KitDialog*>()) {
                if (d->isVisible() && (objectName.isEmpty() || d->objectName() == objectName)) {
                    return d;
                }
            }
        }
        return nullptr;
    }

    int rpcCount(const char* method) const { return device->rpcRequests(QString::fromLatin1(method)).size(); }

    WyApiClient quickApi {WyApiClient::Options {std::chrono::milliseconds(600)}};
    FakeConnectivityWatcher connectivity;
    std::unique_ptr<AppConfigBloc> appConfig;
    std::unique_ptr<WyDeviceBloc> holder;
    std::unique_ptr<QWidget> window;
};
