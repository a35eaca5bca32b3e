/*
 * Converts the two-slot write body to and from JSON and to text, leaving the work on each slot to
 * CloudConnectionConfig.
 */
#include "model/cloud_connection_settings_update.h"

#include "core/json_read.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

CloudConnectionSettingsUpdate CloudConnectionSettingsUpdate::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    CloudConnectionSettingsUpdate u;
    // Both keys go through requireObject, unlike in CloudConnectionSettingsModel, where an absent
    // slot becomes a default one.
    u.cloud1 = CloudConnectionConfig::fromJson(r.requireObject("cloud1"), r.pathOf("cloud1"));
    u.cloud2 = CloudConnectionConfig::fromJson(r.requireObject("cloud2"), r.pathOf("cloud2"));
    return u;
}

Json CloudConnectionSettingsUpdate::toJson() const
{
    Json j = Json::object();
    j["cloud1"] = cloud1.toJson();
    j["cloud2"] = cloud2.toJson();
    return j;
}

QString CloudConnectionSettingsUpdate::toString() const
{
    return RecordText("CloudConnectionSettingsUpdate").add("cloud1", cloud1).add("cloud2", cloud2).str();
}
