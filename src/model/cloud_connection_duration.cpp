/*
 * Converts a span between JSON, a record and text, keeping seconds and nanoseconds apart without
 * carrying one into the other.
 */
#include "model/cloud_connection_duration.h"

#include "core/json_read.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

CloudConnectionDuration CloudConnectionDuration::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    CloudConnectionDuration d;
    // The two keys fall back separately: {"nanos": 5} reads as 60 s and 5 ns.
    d.secs = r.integer("secs").value_or(60);
    d.nanos = r.integer("nanos").value_or(0);
    return d;
}

Json CloudConnectionDuration::toJson() const
{
    Json j = Json::object();
    j["secs"] = secs;
    j["nanos"] = nanos;
    return j;
}

QString CloudConnectionDuration::toString() const
{
    return RecordText("CloudConnectionDuration").add("secs", secs).add("nanos", nanos).str();
}
