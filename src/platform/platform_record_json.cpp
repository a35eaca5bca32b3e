/*
 * Reads two field shapes that platform records share: an id object checked against the expected
 * entity type, and a nested object kept as JSON.
 */
#include "platform/platform_record_json.h"

namespace brenmor_client::detail {

std::optional<EntityId> readOwnId(const JsonObjectReader& r, EntityType expected)
{
    const Json* v = r.find("id");
    if (!v) {
        return std::nullopt;
    }
    const std::string path = r.pathOf("id");
    JsonObjectReader idReader(*v, path);
    // Tested before EntityId::fromJson so that a missing key is reported with this text.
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

} // namespace brenmor_client::detail
