#include "platform/device_service.h"

#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

QCoro::Task<std::optional<Device>> DeviceService::getDevice(QString deviceId)
{
    // GCC 12 destroys the captures of a lambda twice when it stands in a co_await
    // expression: the call is made in a statement of its own.
    auto call = getWithConfig(&m_client, QStringLiteral("/api/device/") + encodePathSegment(deviceId));
    const std::optional<HttpResponse> response = co_await nullIfNotFound(std::move(call));
    // An empty reply is no device; one that does not read fails.
    const Json* body = response ? optionalJsonBody(*response, "Device") : nullptr;
    if (!body) {
        co_return std::nullopt;
    }
    co_return Device::fromJson(*body);
}

QCoro::Task<Device> DeviceService::saveDevice(Device device)
{
    QueryParams query {{QStringLiteral("accessToken"), std::nullopt}, {QStringLiteral("entityGroupId"), std::nullopt},
        {QStringLiteral("entityGroupIds"), std::nullopt}};
    const HttpResponse response = co_await m_client.post(
        QStringLiteral("/api/device"), dumpJsonBytes(device.toJson()), defaultHttpOptions(), std::move(query));
    co_return Device::fromJson(requireJsonBody(response, "Device"));
}

} // namespace brenmor_client
