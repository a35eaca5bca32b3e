/*
 * Helpers for reading and writing record fields: three take an id, an object or a text list from a
 * JSON object and give an empty result when the reader finds nothing, and one turns a text list
 * back into a JSON array. Paths are passed down so that an error can name the place.
 */
#include "platform/record_json.h"

namespace brenmor_client::detail {

std::optional<EntityId> readOwnId(const JsonObjectReader& r, EntityType expected)
{
    const Json* v = r.find("id");
    if (!v) {
        return std::nullopt;
    }
    const std::string path = r.pathOf("id");
    JsonObjectReader idReader(*v, path);
    // This runs before the full id is read, so that an "id" object without its inner "id" gets its
    // own message.
    if (!idReader.containsKey("id")) {
        throw JsonReadError(path, "Missing id!");
    }
    EntityId id = EntityId::fromJson(*v, path);
    if (id.entityType() != expected) {
        throwWrongEntityType(id, expected, path);
    }
    return id;
}

OptionalJson readObjectValue(const JsonObjectReader& r, std::string_view key)
{
    if (const Json* v = r.object(key)) {
        return OptionalJson(*v);
    }
    return {};
}

std::optional<QStringList> readTextList(const JsonObjectReader& r, std::string_view key)
{
    const Json* list = r.array(key);
    if (!list) {
        return std::nullopt;
    }
    QStringList out;
    std::size_t i = 0;
    for (const Json& item : *list) {
        // The index starts at 0, so the second item's path ends in "[1]". An empty array gives an
        // empty list, not nullopt.
        out << jsonread::string(item, r.pathOf(key) + "[" + std::to_string(i++) + "]");
    }
    return out;
}

Json textListJson(const QStringList& values)
{
    Json out = Json::array();
    for (const QString& v : values) {
        out.push_back(v.toStdString());
    }
    return out;
}

} // namespace brenmor_client::detail
