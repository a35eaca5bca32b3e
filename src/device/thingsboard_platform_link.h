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
// out. The platform answers a call that the device did not take in time with a bare 504
// (no error body); that failure reads "Device is offline", with its status kept.
class ThingsboardPlatformLink : public DevicePlatformLink {
public:
    ThingsboardPlatformLink(brenmor_client::ThingsboardClient& client, std::function<bool()> authenticated);

    bool authenticated() const override;
    QCoro::Task<DeviceHttpResponse> post(QString path, QByteArray body) override;

private:
    QPointer<brenmor_client::ThingsboardClient> m_client;
    std::function<bool()> m_authenticated;
};
