#pragma once

#include "core/input_limits.h"
#include "core/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <optional>

// A request straight to a device on the local network, with an HTTP client of its
// own (no proxy, no redirect): the reply's headers must arrive within
// `connectTimeout` and the whole reply within `totalTimeout` (a deadline, however
// slowly the reply trickles in), with a body of at most `maxBytes`. A GET without a
// body, a JSON POST with one. Gives the body of a complete 2xx reply; raises
// DeviceTransportError (timed out, connection failed, too large, cut off, or a bad
// status carrying the reply).
QCoro::Task<QByteArray> directDeviceRequest(QUrl url, std::optional<QByteArray> jsonBody,
    std::chrono::milliseconds connectTimeout, std::chrono::milliseconds totalTimeout,
    std::int64_t maxBytes = inputlimits::kDeviceReplyBytes);

// The device id an identity reply names (`data.client.deviceId`), when it is a text.
std::optional<QString> reportedDeviceId(const Json& reply);
