#pragma once

#include "core/json.h"
#include "model/cloud_connection_duration.h"
#include "model/cloud_connection_provision_config.h"
#include "model/cloud_connection_retry_config.h"
#include "model/cloud_connection_topics.h"
#include "model/cloud_gateway.h"
#include "model/json_value.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One cloud uplink slot of a device ("cloud1" or "cloud2"): an MQTT client connection
// that the device runs either to the maker's platform ("Tarvelin", through one of its
// gateways) or to any standard broker ("StdMqtt"). The client only carries these
// settings to and from the device.
//
// Reading is strict about types and lenient about presence: a missing or null key takes
// its default; integers take any JSON number, truncated; a text, flag or nested record
// of another JSON type fails the whole read with JsonReadError. `tls_config` is kept
// whole without looking into it. The writer writes every key, in the order of the
// fields, with absent optionals as null, so that what no editor changes goes back as it
// was read. The text form masks the password (and the provisioning secrets).
struct CloudConnectionConfig {
    static constexpr const char* kTarvelin = "Tarvelin";
    static constexpr const char* kStdMqtt = "StdMqtt";

    QString platformConnect = QString::fromLatin1(kTarvelin); // any other text passes through
    bool enabled = false;
    QString host = CloudGateway::newPlatform().host;
    std::int64_t port = 1883;
    QString clientId {};
    QString username {};
    QString password {};
    std::int64_t qos = 1;
    CloudConnectionDuration keepAlive {60, 0};
    bool cleanSession = true;
    CloudConnectionTopics topics {};
    std::optional<JsonValue> tlsConfig {}; // a JSON object when present
    CloudConnectionRetryConfig retryConfig {};
    bool sslEnabled = false;
    QString payloadFormat = QStringLiteral("Json"); // "Json", "Protobuf" or any text
    std::optional<CloudConnectionProvisionConfig> provision {};

    bool operator==(const CloudConnectionConfig&) const = default;

    static CloudConnectionConfig fromJson(const Json& json, const std::string& path = "CloudConnectionConfig");
    Json toJson() const;
    QString toString() const;
};
