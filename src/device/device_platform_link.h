#pragma once

#include "device/device_http_response.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// The platform side of the device link: whether a platform user is signed in, and a
// POST through the platform client (its base address, token and renewal). The
// device API client sends its two-way RPC calls through it when the device has no
// local route.
class DevicePlatformLink {
public:
    virtual ~DevicePlatformLink() = default;

    // The platform login state at this moment.
    virtual bool authenticated() const = 0;

    // POST of a JSON text to a platform path ("/api/rpc/twoway/<entity id>"); the reply
    // body is the device's reply. Raises as the platform client raises.
    virtual QCoro::Task<DeviceHttpResponse> post(QString path, QByteArray body) = 0;
};
