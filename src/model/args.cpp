/*
 * Converts the two window sizes between JSON and a record, under the same keys both ways.
 */
#include "model/args.h"

#include "core/json_read.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

Args Args::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    Args a;
    // These fallbacks repeat the initial values in the header; change both together, or a missing
    // key reads differently from a fresh record.
    a.minor = r.integer("minor").value_or(6);
    a.major = r.integer("major").value_or(10);
    return a;
}

Json Args::toJson() const
{
    Json j = Json::object();
    j["minor"] = minor;
    j["major"] = major;
    return j;
}

QString Args::toString() const
{
    return RecordText("Args").add("minor", minor).add("major", major).str();
}
