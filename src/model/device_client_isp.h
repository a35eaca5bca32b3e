#pragma once

#include "core/json.h"

#include <QString>

#include <cstdint>
#include <string>

// The image-signal setting of one camera as the device reports it in its client attributes.
struct DeviceClientIsp {
    std::int64_t cameraId = 0;
    std::int64_t expTime = 20000; // microseconds
    std::int64_t gain = 1024;

    bool operator==(const DeviceClientIsp&) const = default;

    // "cameraId" required; each key any JSON number, truncated toward zero.
    static DeviceClientIsp fromJson(const Json& json, const std::string& path = "DeviceClientIsp");
    Json toJson() const;
    QString toString() const;
};
