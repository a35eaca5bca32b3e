/*
 * Converts the pair of per-slot connection flags to and from JSON and to text.
 */
#include "model/cloud_connection_status.h"

#include "core/json_read.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

CloudConnectionStatus CloudConnectionStatus::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    CloudConnectionStatus s;
    // A slot without a flag reads as not connected, so the written JSON has a plain boolean for
    // both slots.
    s.cloud1 = r.boolean("cloud1").value_or(false);
    s.cloud2 = r.boolean("cloud2").value_or(false);
    return s;
}

Json CloudConnectionStatus::toJson() const
{
    Json j = Json::object();
    j["cloud1"] = cloud1;
    j["cloud2"] = cloud2;
    return j;
}

QString CloudConnectionStatus::toString() const
{
    return RecordText("CloudConnectionStatus").add("cloud1", cloud1).add("cloud2", cloud2).str();
}
