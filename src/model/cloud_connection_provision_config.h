#pragma once

#include "core/json.h"

#include <QString>

#include <string>

// The provisioning data a device keeps for one cloud uplink. The key, the secret and
// the password are secrets: the text form masks them.
struct CloudConnectionProvisionConfig {
    QString provisionKey {};
    QString provisionSecret {};
    QString username = QStringLiteral("provision");
    QString password {};
    bool isRegistered = false;

    bool operator==(const CloudConnectionProvisionConfig&) const = default;

    static CloudConnectionProvisionConfig fromJson(
        const Json& json, const std::string& path = "CloudConnectionProvisionConfig");
    Json toJson() const;
    QString toString() const;
};
