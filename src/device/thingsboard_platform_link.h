#pragma once

#include "device/device_platform_link.h"

#include <QPointer>

#include <functional>

namespace brenmor_client {
class ThingsboardClient;
}

// The platform route of the device API client over the platform client: the POST goes
// through ThingsboardClient::post (its base address, access token and renewal; its
// failures are ThingsboardError), and the signed-in state is asked of `authenticated`
// (the login service's `authenticated` value). A client that is gone counts as signed
// out.
class ThingsboardPlatformLink : public DevicePlatformLink {
public:
    ThingsboardPlatformLink(brenmor_client::ThingsboardClient& client, std::function<bool()> authenticated);

    bool authenticated() const override;
    QCoro::Task<DeviceHttpResponse> post(QString path, QByteArray body) override;

private:
    QPointer<brenmor_client::ThingsboardClient> m_client;
    std::function<bool()> m_authenticated;
};
