#pragma once

#include "core/json.h"

#include <QString>

#include <string>

// Whether the device's uplink in each cloud slot is connected now.
struct CloudConnectionStatus {
    bool cloud1 = false;
    bool cloud2 = false;

    bool operator==(const CloudConnectionStatus&) const = default;

    static CloudConnectionStatus fromJson(const Json& json, const std::string& path = "CloudConnectionStatus");
    Json toJson() const;
    QString toString() const;
};
