/*
 * Converts a relation between platform JSON, the struct and a readable text form. Reading takes
 * the required members first and then settles which form the additional info came in, so that
 * toJson has just one form to write.
 */
#include "platform/entity_relation.h"

#include "core/input_limits.h"
#include "platform/platform_record_json.h"

namespace brenmor_client {

using namespace detail;

RelationTypeGroup relationTypeGroupFromString(const QString& text)
{
    // Case is ignored, so "common" gives COMMON; an unlisted text throws JsonReadError with the
    // type name as its path.
    return requireEnumFromText<RelationTypeGroup>(text, "RelationTypeGroup");
}

EntityRelation EntityRelation::fromJson(const Json& json)
{
    JsonObjectReader r(json, "EntityRelation");
    EntityRelation rel;
    rel.from = requireAnyId(r, "from");
    rel.to = requireAnyId(r, "to");
    rel.type = r.requireString("type");
    rel.typeGroup = requireEnum<RelationTypeGroup>(r, "typeGroup");
    if (const Json* info = r.find("additionalInfo")) {
        if (info->is_object()) {
            rel.additionalInfo = *info;
        } else if (info->is_string()) {
            // The text gets a value limit of its own, because a check of the outer reply sees it
            // as one string and does not count what is inside.
            Json decoded = parseJsonWithin(info->get_ref<const std::string&>(), inputlimits::kPlatformReplyValues);
            if (decoded.is_object()) {
                rel.additionalInfo = std::move(decoded);
            } else if (!decoded.is_null()) {
                r.fail(
                    "additionalInfo", std::string("expected a JSON object text, got ") + jsonread::typeName(decoded));
            }
        } else {
            r.fail("additionalInfo", std::string("expected object or text, got ") + jsonread::typeName(*info));
        }
    }
    return rel;
}

Json EntityRelation::toJson() const
{
    Json out = Json::object();
    out["from"] = from.toJson();
    out["to"] = to.toJson();
    putText(out, "type", type);
    out["typeGroup"] = toShortString(typeGroup).toStdString();
    if (additionalInfo) {
        out["additionalInfo"] = *additionalInfo;
    }
    return out;
}

QString EntityRelation::toString() const
{
    return TextForm(QStringLiteral("EntityRelation"))
        .field("from", from)
        .field("to", to)
        .field("type", type)
        .field("typeGroup", typeGroup)
        .field("additionalInfo", additionalInfo)
        .str();
}

} // namespace brenmor_client
