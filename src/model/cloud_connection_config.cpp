/*
 * Carries one uplink's settings between the device's JSON, a record and a readable text. Reading
 * begins with a default record and replaces what the JSON supplies; nested records are read by
 * their own types, under a path extended with their key. The JSON form holds the real password,
 * while the text form hides it.
 */
#include "model/cloud_connection_config.h"

#include "core/json_read.h"
#include "core/secret_mask.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

CloudConnectionConfig CloudConnectionConfig::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    CloudConnectionConfig c;
    // value_or() falls back to the value already in the record, so this default is kept in one
    // place, the header.
    c.platformConnect = r.string("platform_connect").value_or(c.platformConnect);
    c.enabled = r.boolean("enabled").value_or(false);
    c.host = r.string("host").value_or(c.host);
    c.port = r.integer("port").value_or(c.port);
    c.clientId = r.string("client_id").value_or(QString());
    c.username = r.string("username").value_or(QString());
    c.password = r.string("password").value_or(QString());
    c.qos = r.integer("qos").value_or(c.qos);
    // A missing key leaves the 60 s of this record; an empty object also gives 60 s, but from the
    // duration's own fallback.
    if (const Json* keepAlive = r.object("keep_alive")) {
        c.keepAlive = CloudConnectionDuration::fromJson(*keepAlive, r.pathOf("keep_alive"));
    }
    c.cleanSession = r.boolean("clean_session").value_or(true);
    if (const Json* topics = r.object("topics")) {
        c.topics = CloudConnectionTopics::fromJson(*topics, r.pathOf("topics"));
    }
    // The optional is set only for an object; a missing or null key leaves it empty, and toJson()
    // then writes null.
    if (const Json* tls = r.object("tls_config")) {
        c.tlsConfig = JsonValue(*tls);
    }
    if (const Json* retry = r.object("retry_config")) {
        c.retryConfig = CloudConnectionRetryConfig::fromJson(*retry, r.pathOf("retry_config"));
    }
    c.sslEnabled = r.boolean("ssl_enabled").value_or(false);
    c.payloadFormat = r.string("payload_format").value_or(c.payloadFormat);
    if (const Json* provision = r.object("provision")) {
        c.provision = CloudConnectionProvisionConfig::fromJson(*provision, r.pathOf("provision"));
    }
    return c;
}

Json CloudConnectionConfig::toJson() const
{
    Json j = Json::object();
    j["platform_connect"] = platformConnect.toStdString();
    j["enabled"] = enabled;
    j["host"] = host.toStdString();
    j["port"] = port;
    j["client_id"] = clientId.toStdString();
    j["username"] = username.toStdString();
    // This must be the real value: with the mask here, saving unchanged settings would replace the
    // device's password by the mask.
    j["password"] = password.toStdString();
    j["qos"] = qos;
    j["keep_alive"] = keepAlive.toJson();
    j["clean_session"] = cleanSession;
    j["topics"] = topics.toJson();
    j["tls_config"] = tlsConfig ? tlsConfig->json() : Json(nullptr);
    j["retry_config"] = retryConfig.toJson();
    j["ssl_enabled"] = sslEnabled;
    j["payload_format"] = payloadFormat.toStdString();
    j["provision"] = provision ? provision->toJson() : Json(nullptr);
    return j;
}

QString CloudConnectionConfig::toString() const
{
    // The mask is printed whether or not a password is set, so the text does not tell the two
    // apart. A new secret field needs addText() with the mask as well, since add() is given the
    // value itself.
    return RecordText("CloudConnectionConfig")
        .add("platformConnect", platformConnect)
        .add("enabled", enabled)
        .add("host", host)
        .add("port", port)
        .add("clientId", clientId)
        .add("username", username)
        .addText("password", QString::fromLatin1(kMaskedSecret))
        .add("qos", qos)
        .add("keepAlive", keepAlive)
        .add("cleanSession", cleanSession)
        .add("topics", topics)
        .addText("tlsConfig", tlsConfig ? tlsConfig->toString() : QStringLiteral("null"))
        .add("retryConfig", retryConfig)
        .add("sslEnabled", sslEnabled)
        .add("payloadFormat", payloadFormat)
        .add("provision", provision)
        .str();
}
