#pragma once

#include "platform/device.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace brenmor_client {

class ThingsboardClient;

class DeviceService {
public:
    explicit DeviceService(ThingsboardClient& client)
        : m_client(client)
    {
    }

    // Nothing when the platform does not find the device or answers without a body.
    QCoro::Task<std::optional<Device>> getDevice(QString deviceId);
    // Sends the bare query keys "accessToken", "entityGroupId" and "entityGroupIds".
    QCoro::Task<Device> saveDevice(Device device);

private:
    ThingsboardClient& m_client;
};

} // namespace brenmor_client
