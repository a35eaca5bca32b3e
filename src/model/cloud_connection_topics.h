/*
 * Holds four topic names, each with a default that fromJson keeps when its key is absent.
 */
#pragma once

#include "core/json.h"

#include <QString>

#include <string>

// The MQTT topics of one cloud uplink of a device.
struct CloudConnectionTopics {
    QString telemetry = QStringLiteral("v1/things/wy/telemetry");
    QString attributes = QStringLiteral("v1/things/wy/attributes");
    QString commands = QStringLiteral("v1/things/wy/rpc");
    // The default is the default commands topic with "/resp" added.
    QString response = QStringLiteral("v1/things/wy/rpc/resp");

    bool operator==(const CloudConnectionTopics&) const = default;

    static CloudConnectionTopics fromJson(const Json& json, const std::string& path = "CloudConnectionTopics");
    // Writes all four keys, defaults included.
    Json toJson() const;
    QString toString() const;
};
