#pragma once

#include "core/json.h"
#include "model/cloud_connection_config.h"

#include <QString>

#include <string>

// The body of POST "/api/config/cloud": both slots, always (a slot cannot be written
// alone, and the connection state is never written).
struct CloudConnectionSettingsUpdate {
    CloudConnectionConfig cloud1 {};
    CloudConnectionConfig cloud2 {};

    bool operator==(const CloudConnectionSettingsUpdate&) const = default;

    static CloudConnectionSettingsUpdate fromJson(
        const Json& json, const std::string& path = "CloudConnectionSettingsUpdate");
    Json toJson() const;
    QString toString() const;
};
