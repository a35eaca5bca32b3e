/*
 * Converts one interface's state from and to JSON and into a text; the flags are required on
 * reading, while the two addresses may be absent.
 */
#include "model/wifi_status.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

WifiStatus WifiStatus::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    WifiStatus v;
    v.present = r.requireBoolean("present");
    v.up = r.requireBoolean("up");
    // A null address and a missing key both read as nothing.
    v.ipAddress = r.string("ipAddress");
    v.macAddress = r.string("macAddress");
    v.defaultRoute = r.requireBoolean("defaultRoute");
    return v;
}

Json WifiStatus::toJson() const
{
    Json j = Json::object();
    j["present"] = present;
    j["up"] = up;
    // An absent address keeps its key with null, which fromJson turns back into nothing, so the
    // round trip preserves it.
    j["ipAddress"] = ipAddress ? recordjson::text(*ipAddress) : Json(nullptr);
    j["macAddress"] = macAddress ? recordjson::text(*macAddress) : Json(nullptr);
    j["defaultRoute"] = defaultRoute;
    return j;
}

QString WifiStatus::toString() const
{
    return RecordText("WifiStatus")
        .add("present", present)
        .add("up", up)
        .add("ipAddress", ipAddress)
        .add("macAddress", macAddress)
        .add("defaultRoute", defaultRoute)
        .str();
}
