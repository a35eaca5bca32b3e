/*
 * Converts the network configuration payload, a wrapper around one NetConfig under "config",
 * between JSON and its record. The inner object is required when reading and does its own
 * conversion.
 */
#include "model/get_net_config_data.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

GetNetConfigData GetNetConfigData::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    return GetNetConfigData {recordjson::requireRecord<NetConfig>(r, "config")};
}

Json GetNetConfigData::toJson() const
{
    Json j = Json::object();
    j["config"] = config.toJson();
    return j;
}

QString GetNetConfigData::toString() const
{
    return RecordText("GetNetConfigData").add("config", config).str();
}
