/*
 * Converts retry settings between JSON, a record and text; it carries out no retries itself.
 * Missing values keep the record's own defaults, and the two delays are read by the duration type
 * under a path extended with their key.
 */
#include "model/cloud_connection_retry_config.h"

#include "core/json_read.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

CloudConnectionRetryConfig CloudConnectionRetryConfig::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    CloudConnectionRetryConfig c;
    c.maxRetries = r.integer("max_retries").value_or(c.maxRetries);
    // A missing or null delay keeps this record's default, but an empty object becomes 60 s,
    // because the duration then applies its own fallbacks.
    if (const Json* initial = r.object("initial_delay")) {
        c.initialDelay = CloudConnectionDuration::fromJson(*initial, r.pathOf("initial_delay"));
    }
    if (const Json* max = r.object("max_delay")) {
        c.maxDelay = CloudConnectionDuration::fromJson(*max, r.pathOf("max_delay"));
    }
    // Read as a real so that a fraction is kept: integer() would cut 1.5 down to 1.
    c.backoffMultiplier = r.real("backoff_multiplier").value_or(c.backoffMultiplier);
    return c;
}

Json CloudConnectionRetryConfig::toJson() const
{
    Json j = Json::object();
    j["max_retries"] = maxRetries;
    j["initial_delay"] = initialDelay.toJson();
    j["max_delay"] = maxDelay.toJson();
    // A JSON number with a fraction part even when it is whole.
    j["backoff_multiplier"] = static_cast<double>(backoffMultiplier);
    return j;
}

QString CloudConnectionRetryConfig::toString() const
{
    return RecordText("CloudConnectionRetryConfig")
        .add("maxRetries", maxRetries)
        .add("initialDelay", initialDelay)
        .add("maxDelay", maxDelay)
        .add("backoffMultiplier", backoffMultiplier)
        .str();
}
