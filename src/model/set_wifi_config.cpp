/*
 * Converts the settings of two wireless interfaces, each of which may be absent, between JSON and
 * fields and into readable text.
 */
#include "model/set_wifi_config.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

SetWifiConfig SetWifiConfig::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    SetWifiConfig v;
    v.wlan0 = recordjson::optRecord<WifiConfig>(r, "wlan0");
    v.wlan1 = recordjson::optRecord<WifiConfig>(r, "wlan1");
    return v;
}

Json SetWifiConfig::toJson() const
{
    Json j = Json::object();
    // With only wlan1 set the result has one key, and with neither interface set it is {}.
    if (wlan0) {
        j["wlan0"] = wlan0->toJson();
    }
    if (wlan1) {
        j["wlan1"] = wlan1->toJson();
    }
    return j;
}

QString SetWifiConfig::toString() const
{
    return RecordText("SetWifiConfig").add("wlan0", wlan0).add("wlan1", wlan1).str();
}
