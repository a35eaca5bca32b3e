/*
 * Pairs the states of both interfaces and hands the conversion of a present one to WifiStatus.
 */
#include "model/wifi_status_by_interface.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

WifiStatusByInterface WifiStatusByInterface::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    WifiStatusByInterface v;
    v.wlan0 = recordjson::optRecord<WifiStatus>(r, "wlan0");
    v.wlan1 = recordjson::optRecord<WifiStatus>(r, "wlan1");
    return v;
}

Json WifiStatusByInterface::toJson() const
{
    Json j = Json::object();
    // Null means there is no status record at all, which differs from a record whose "present" or
    // "up" is false.
    j["wlan0"] = wlan0 ? wlan0->toJson() : Json(nullptr);
    j["wlan1"] = wlan1 ? wlan1->toJson() : Json(nullptr);
    return j;
}

QString WifiStatusByInterface::toString() const
{
    return RecordText("WifiStatusByInterface").add("wlan0", wlan0).add("wlan1", wlan1).str();
}
