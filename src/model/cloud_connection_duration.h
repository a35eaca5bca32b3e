#pragma once

#include "core/json.h"

#include <QString>

#include <cstdint>
#include <string>

// A span of time of a device's cloud uplink settings, as the device writes it.
struct CloudConnectionDuration {
    std::int64_t secs = 60;
    std::int64_t nanos = 0;

    bool operator==(const CloudConnectionDuration&) const = default;

    // Every key defaults on its own: {} reads as 60 s (whatever the span stands for).
    static CloudConnectionDuration fromJson(const Json& json, const std::string& path = "CloudConnectionDuration");
    Json toJson() const;
    QString toString() const;
};
