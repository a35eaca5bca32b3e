/*
 * Converts one interface's settings from and to JSON and into a text; a field without a value
 * stays unset both ways.
 */
#include "model/wifi_config.h"

#include "core/json_read.h"
#include "core/secret_mask.h"
#include "model/record_json.h"
#include "model/record_text.h"

WifiConfig WifiConfig::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    WifiConfig v;
    v.enabled = r.boolean("enabled");
    v.ssid = r.string("ssid");
    v.password = r.string("password");
    return v;
}

Json WifiConfig::toJson() const
{
    Json j = Json::object();
    // Tests whether the switch is set, not whether it is on: a false is written as false.
    if (enabled) {
        j["enabled"] = *enabled;
    }
    if (ssid) {
        j["ssid"] = recordjson::text(*ssid);
    }
    if (password) {
        j["password"] = recordjson::text(*password);
    }
    return j;
}

QString WifiConfig::toString() const
{
    // The password's text is prepared here, so the mask shows for a set but empty password too.
    return RecordText("WifiConfig")
        .add("enabled", enabled)
        .add("ssid", ssid)
        .addText("password", password ? QString::fromLatin1(kMaskedSecret) : QStringLiteral("null"))
        .str();
}
