#pragma once

// The device page's test fixture (a simulated device on loopback, fresh folders,
// loopback addresses) with a simulated platform and a platform login service that can
// sign in there, the device page's attribute holder, and a window that holds the views
// under test. The MQTT gateway settings point at loopback too.

#include "app/settings/app_config_bloc.h"
#include "kit/kit_dialog.h"
#include "kit/kit_toast.h"
#include "platform/secret_store.h"
#include "platform/tb_client_service.h"
#include "platform/token_storage.h"
#include "platform_sim.h"
#include "state/wy_device_bloc.h"
#include "support/fake_connectivity_watcher.h"
#include "ui/device_home/device_home_fixture.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

class SettingsTest : public DeviceHomeTest {
protected:
    static constexpr const char* kEntityId = "d1000000-0000-4000-8000-000000000001";

    void SetUp() override
    {
        DeviceHomeTest::SetUp();
        QFile fixture(QStringLiteral(WY_PLATFORM_SIM_FIXTURE));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        platform.loadFixture(parseJson(fixture.readAll()));
        ASSERT_TRUE(platform.listen());
        OutsideAddresses addresses = OutsideAddresses::current();
        addresses.platformBaseUrl = platform.baseUrl();
        addresses.mqttGatewayHost = QStringLiteral("127.0.0.1");
        addresses.mqttLegacyGatewayHost = QStringLiteral("127.0.0.2");
        OutsideAddresses::setCurrent(addresses);
        auto tokens
            = std::make_shared<brenmor_client::TokenStorage>(std::make_shared<brenmor_client::MemorySecretStore>());
        service = std::make_unique<brenmor_client::TbClientService>(
            tokens, brenmor_client::TbClientServiceOptions {platform.baseUrl(), {}});
        api.rebase(device->baseUrl());
        api.setEntityId(QString::fromLatin1(kEntityId));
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
        service.reset();
        DeviceHomeTest::TearDown();
    }

    void signIn()
    {
        const auto pair = platform.signIn();
        testsupport::runTask(service->loginFromToken(pair.token, pair.refreshToken));
        ASSERT_TRUE(service->authenticated());
    }

    // The device saved on this computer with the given platform id.
    void saveWithEntity(const QString& entity)
    {
        WyDeviceRepository::SaveOptions at;
        at.ipAddress = QStringLiteral("127.0.0.1");
        at.port = device->port();
        runTask(WyDeviceRepository::saveDevice(deviceId(), entity, QStringLiteral("Bridge"), true, true, at));
    }

    void setAdvancedMode(bool on) { appConfig->switchAdvancedMode(on); }

    // The device page's scope with its attribute holder; the attributes read first
    // unless `readAttributes` is false. With `quick` the device calls give up after
    // 600 ms (a device that does not answer).
    DeviceScope openDevice(bool readAttributes = true, bool quick = false)
    {
        auto cfg = std::const_pointer_cast<DeviceHomeConfig>(config());
        cfg->platform = service.get();
        if (quick) {
            cfg->api = &quickApi;
        }
        holder = std::make_unique<WyDeviceBloc>(
            deviceId(), QStringLiteral("127.0.0.1"), WyDeviceRepository(cfg->apiClient()));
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

    platformsim::PlatformSim platform;
    std::unique_ptr<brenmor_client::TbClientService> service;
    WyApiClient quickApi {WyApiClient::Options {std::chrono::milliseconds(600)}};
    FakeConnectivityWatcher connectivity;
    std::unique_ptr<AppConfigBloc> appConfig;
    std::unique_ptr<WyDeviceBloc> holder;
    std::unique_ptr<QWidget> window;
};
