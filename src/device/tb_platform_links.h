#pragma once

#include "device/device_platform_link.h"
#include "device/latest_value_subscription.h"

#include <memory>

namespace brenmor_client {
class TbClientService;
}

// The device link's platform side over the login service: signed in is the service's
// `authenticated`, calls and subscriptions go through its platform client.
//
// Composition root:
//     WyApiClient::instance().setPlatformLink(makeDevicePlatformLink(TbClientService::instance()));
//     PlatformWebsocket(entityId, stream, makePlatformTelemetryLink(TbClientService::instance()));
std::shared_ptr<DevicePlatformLink> makeDevicePlatformLink(brenmor_client::TbClientService& service);
std::shared_ptr<PlatformTelemetryLink> makePlatformTelemetryLink(brenmor_client::TbClientService& service);
