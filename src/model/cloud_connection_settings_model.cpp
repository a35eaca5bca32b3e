/*
 * Reads the two uplink slots and the connection state from JSON, and writes them back as JSON or
 * text. In fromJson each part that is present goes to its own record's reader along with the path
 * of its key, so nested reads know their place in the document; a part that is absent keeps the
 * default of a fresh model.
 */
#include "model/cloud_connection_settings_model.h"

#include "core/json_read.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

CloudConnectionSettingsModel CloudConnectionSettingsModel::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    CloudConnectionSettingsModel m;
    if (const Json* cloud1 = r.object("cloud1")) {
        m.cloud1 = CloudConnectionConfig::fromJson(*cloud1, r.pathOf("cloud1"));
    }
    if (const Json* cloud2 = r.object("cloud2")) {
        m.cloud2 = CloudConnectionConfig::fromJson(*cloud2, r.pathOf("cloud2"));
    }
    if (const Json* status = r.object("cloud_connect_status")) {
        m.cloudConnectStatus = CloudConnectionStatus::fromJson(*status, r.pathOf("cloud_connect_status"));
    }
    return m;
}

Json CloudConnectionSettingsModel::toJson() const
{
    Json j = Json::object();
    j["cloud1"] = cloud1.toJson();
    j["cloud2"] = cloud2.toJson();
    // The key is written even without a state, as null.
    j["cloud_connect_status"] = cloudConnectStatus ? cloudConnectStatus->toJson() : Json(nullptr);
    return j;
}

QString CloudConnectionSettingsModel::toString() const
{
    return RecordText("CloudConnectionSettingsModel")
        .add("cloud1", cloud1)
        .add("cloud2", cloud2)
        .add("cloudConnectStatus", cloudConnectStatus)
        .str();
}
