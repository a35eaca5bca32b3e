#pragma once

// The device page's test fixture (a simulated device on loopback, fresh folders, loopback
// addresses) with a simulated platform beside it and a platform login service that can
// sign in there. The device API client of the test talks to the device directly and
// knows the device's platform entity id.

#include "platform/secret_store.h"
#include "platform/tb_client_service.h"
#include "platform/token_storage.h"
#include "platform_sim.h"
#include "ui/device_home/device_home_fixture.h"

#include <QFile>

namespace testsupport {

class DevicePagePlatformTest : public DeviceHomeTest {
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
        OutsideAddresses::setCurrent(addresses);
        auto tokens
            = std::make_shared<brenmor_client::TokenStorage>(std::make_shared<brenmor_client::MemorySecretStore>());
        service = std::make_unique<brenmor_client::TbClientService>(
            tokens, brenmor_client::TbClientServiceOptions {platform.baseUrl(), {}});
        api.rebase(device->baseUrl());
        api.setEntityId(QString::fromLatin1(kEntityId));
    }

    void TearDown() override
    {
        service.reset();
        DeviceHomeTest::TearDown();
    }

    void signIn()
    {
        const auto pair = platform.signIn();
        runTask(service->loginFromToken(pair.token, pair.refreshToken));
        ASSERT_TRUE(service->authenticated());
    }

    platformsim::PlatformSim platform;
    std::unique_ptr<brenmor_client::TbClientService> service;
};

} // namespace testsupport
