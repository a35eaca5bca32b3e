#pragma once

// The simulated device of the fixtures that drive state holders and device pages.

#include "device_simulator.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>

namespace testsupport {

// A simulated device `deviceId` of `model`, started on a free loopback port, that
// stays quiet unless a test asks: not announced over DNS-SD, displacement pushes and
// environment reports an hour apart, events 50 ms after what causes them. Null when
// it could not start.
inline std::unique_ptr<devicesim::DeviceSimulator> startQuietDevice(const QString& deviceId, const QString& model)
{
    devicesim::DeviceSimOptions options;
    options.deviceId = deviceId;
    options.model = model;
    options.dnsSd = false;
    options.pushInterval = std::chrono::hours(1);
    options.environmentInterval = std::chrono::hours(1);
    options.eventDelayMs = 50;
    auto device = std::make_unique<devicesim::DeviceSimulator>(options);
    if (device->start() == 0) {
        return nullptr;
    }
    return device;
}

// How many RPC requests of `method` the simulated device received.
inline int rpcCount(const QList<devicesim::DeviceSimRequest>& requests, const QString& method)
{
    int count = 0;
    for (const devicesim::DeviceSimRequest& r : requests) {
        count += r.rpcMethod == method ? 1 : 0;
    }
    return count;
}

} // namespace testsupport
