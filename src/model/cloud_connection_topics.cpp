/*
 * Reads, writes and prints the topic names of an uplink, filling gaps with the defaults set in the
 * struct.
 */
#include "model/cloud_connection_topics.h"

#include "core/json_read.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

CloudConnectionTopics CloudConnectionTopics::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    CloudConnectionTopics t;
    // The fallback is the fresh record's own member, so the default texts live in the header
    // alone. With only "commands" given as "a/b", the other three keep their defaults.
    t.telemetry = r.string("telemetry").value_or(t.telemetry);
    t.attributes = r.string("attributes").value_or(t.attributes);
    t.commands = r.string("commands").value_or(t.commands);
    t.response = r.string("response").value_or(t.response);
    return t;
}

Json CloudConnectionTopics::toJson() const
{
    Json j = Json::object();
    j["telemetry"] = telemetry.toStdString();
    j["attributes"] = attributes.toStdString();
    j["commands"] = commands.toStdString();
    j["response"] = response.toStdString();
    return j;
}

QString CloudConnectionTopics::toString() const
{
    return RecordText("CloudConnectionTopics")
        .add("telemetry", telemetry)
        .add("attributes", attributes)
        .add("commands", commands)
        .add("response", response)
        .str();
}
