/*
 * Converts a displacement filter between JSON and Filter, leaving the nested arguments to Args.
 */
#include "model/filter.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

Filter Filter::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    Filter f;
    // This fallback has to agree with the default of the type field, or a parsed filter without a
    // type would differ from a default-constructed one.
    f.type = r.string("type").value_or(QStringLiteral("none"));
    f.args = recordjson::requireRecord<Args>(r, "args");
    return f;
}

Json Filter::toJson() const
{
    Json j = Json::object();
    j["type"] = recordjson::text(type);
    j["args"] = args.toJson();
    return j;
}

QString Filter::toString() const
{
    return RecordText("Filter").add("type", type).add("args", args).str();
}
