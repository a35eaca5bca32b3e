/*
 * Converts a device's provisioning data between JSON and its record, and gives a text with the
 * secrets masked. Missing or null keys take defaults on reading. The JSON holds the real values,
 * so it must not be used where the masked text is meant.
 */
#include "model/cloud_connection_provision_config.h"

#include "core/json_read.h"
#include "core/secret_mask.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

CloudConnectionProvisionConfig CloudConnectionProvisionConfig::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    CloudConnectionProvisionConfig p;
    p.provisionKey = r.string("provision_key").value_or(QString());
    p.provisionSecret = r.string("provision_secret").value_or(QString());
    // Unlike the other texts, this one falls back to a value that is not empty, the "provision"
    // set in the header.
    p.username = r.string("username").value_or(p.username);
    p.password = r.string("password").value_or(QString());
    p.isRegistered = r.boolean("is_registered").value_or(false);
    return p;
}

Json CloudConnectionProvisionConfig::toJson() const
{
    Json j = Json::object();
    j["provision_key"] = provisionKey.toStdString();
    j["provision_secret"] = provisionSecret.toStdString();
    j["username"] = username.toStdString();
    j["password"] = password.toStdString();
    j["is_registered"] = isRegistered;
    return j;
}

QString CloudConnectionProvisionConfig::toString() const
{
    // One mask serves all three secrets, set or empty, so the text shows neither their length nor
    // whether they exist.
    const QString mask = QString::fromLatin1(kMaskedSecret);
    return RecordText("CloudConnectionProvisionConfig")
        .addText("provisionKey", mask)
        .addText("provisionSecret", mask)
        .add("username", username)
        .addText("password", mask)
        .add("isRegistered", isRegistered)
        .str();
}
