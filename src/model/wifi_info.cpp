/*
 * Bundles the master switch with the status and configuration records, and leaves the inner
 * reading, writing and text to those records.
 */
#include "model/wifi_info.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

WifiInfo WifiInfo::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    WifiInfo v;
    // These three fields are not optional in the record, so they are read with the require calls.
    v.wifi = r.requireBoolean("wifi");
    v.status = recordjson::requireRecord<WifiStatusByInterface>(r, "status");
    v.config = recordjson::requireRecord<SetWifiConfig>(r, "config");
    return v;
}

Json WifiInfo::toJson() const
{
    Json j = Json::object();
    j["wifi"] = wifi;
    j["status"] = status.toJson();
    j["config"] = config.toJson();
    return j;
}

QString WifiInfo::toString() const
{
    return RecordText("WifiInfo").add("wifi", wifi).add("status", status).add("config", config).str();
}
