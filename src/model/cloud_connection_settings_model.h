#pragma once

#include "core/json.h"
#include "model/cloud_connection_config.h"
#include "model/cloud_connection_status.h"

#include <QString>

#include <optional>
#include <string>

// A device's two cloud uplink slots and, when the device reports it, their connection
// state: the `data` of GET "/api/config/cloud" (read with the rules of
// CloudConnectionConfig; an empty object gives two default slots and no state).
struct CloudConnectionSettingsModel {
    CloudConnectionConfig cloud1 {};
    CloudConnectionConfig cloud2 {};
    std::optional<CloudConnectionStatus> cloudConnectStatus {};

    bool operator==(const CloudConnectionSettingsModel&) const = default;

    // The slot of number 1 or 2.
    const CloudConnectionConfig& slot(int number) const { return number == 1 ? cloud1 : cloud2; }
    CloudConnectionConfig& slot(int number) { return number == 1 ? cloud1 : cloud2; }

    static CloudConnectionSettingsModel fromJson(
        const Json& json, const std::string& path = "CloudConnectionSettingsModel");
    // With "cloud_connect_status" (null when none); written for logs only.
    Json toJson() const;
    // Secrets masked.
    QString toString() const;
};
