#pragma once

#include "core/json.h"
#include "model/cloud_connection_duration.h"

#include <QString>

#include <cstdint>
#include <string>

// How a device reconnects one cloud uplink.
struct CloudConnectionRetryConfig {
    std::int64_t maxRetries = 3;
    CloudConnectionDuration initialDelay {1, 0};
    CloudConnectionDuration maxDelay {60, 0};
    double backoffMultiplier = 2.0;

    bool operator==(const CloudConnectionRetryConfig&) const = default;

    // An absent `initial_delay` is 1 s, an empty one 60 s (the span's own default).
    static CloudConnectionRetryConfig fromJson(
        const Json& json, const std::string& path = "CloudConnectionRetryConfig");
    // `backoff_multiplier` always with a fraction part (2.0).
    Json toJson() const;
    QString toString() const;
};
