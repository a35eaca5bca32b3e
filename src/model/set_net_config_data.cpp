/*
 * Reads the outcome of a network configuration change from JSON, and writes the same six fields
 * back to JSON or to readable text. The nested configuration goes through NetConfig's own
 * conversions, so its keys are not handled here.
 */
#include "model/set_net_config_data.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

SetNetConfigData SetNetConfigData::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    SetNetConfigData v;
    v.config = recordjson::requireRecord<NetConfig>(r, "config");
    v.persisted = r.requireBoolean("persisted");
    v.applied = r.requireBoolean("applied");
    v.routeUpdated = r.requireBoolean("routeUpdated");
    v.dnsUpdated = r.requireBoolean("dnsUpdated");
    // Of the six keys only this one may be missing, and toJson then writes an empty list under it
    // instead of leaving the key out.
    v.warnings = recordjson::optTexts(r, "warnings").value_or(QList<QString>());
    return v;
}

Json SetNetConfigData::toJson() const
{
    Json j = Json::object();
    j["config"] = config.toJson();
    j["persisted"] = persisted;
    j["applied"] = applied;
    j["routeUpdated"] = routeUpdated;
    j["dnsUpdated"] = dnsUpdated;
    j["warnings"] = recordjson::texts(warnings);
    return j;
}

QString SetNetConfigData::toString() const
{
    return RecordText("SetNetConfigData")
        .add("config", config)
        .add("persisted", persisted)
        .add("applied", applied)
        .add("routeUpdated", routeUpdated)
        .add("dnsUpdated", dnsUpdated)
        .add("warnings", warnings)
        .str();
}
