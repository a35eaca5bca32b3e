/*
 * Converts a Wi-Fi request, a flag and a settings block that may each be absent, between JSON and
 * fields.
 */
#include "model/set_wifi_params.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

SetWifiParams SetWifiParams::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    SetWifiParams v;
    v.wifi = r.boolean("wifi");
    v.config = recordjson::optRecord<SetWifiConfig>(r, "config");
    return v;
}

Json SetWifiParams::toJson() const
{
    Json j = Json::object();
    if (wifi) {
        j["wifi"] = *wifi;
    }
    // Presence counts, not content: a config with neither interface set still gives {"config":
    // {}}, while an absent one gives no key.
    if (config) {
        j["config"] = config->toJson();
    }
    return j;
}

QString SetWifiParams::toString() const
{
    return RecordText("SetWifiParams").add("wifi", wifi).add("config", config).str();
}
