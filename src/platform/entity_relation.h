#pragma once

#include "core/json.h"
#include "core/optional_json.h"
#include "platform/entity_id.h"

#include <QString>

namespace brenmor_client {

enum class RelationTypeGroup { COMMON, ALARM, DASHBOARD, RULE_CHAIN, RULE_NODE };
enum class EntitySearchDirection { FROM, TO };

template <> struct EnumTexts<RelationTypeGroup> {
    static constexpr const char* name = "RelationTypeGroup";
    static constexpr std::array<const char*, 5> texts = {"COMMON", "ALARM", "DASHBOARD", "RULE_CHAIN", "RULE_NODE"};
};

template <> struct EnumTexts<EntitySearchDirection> {
    static constexpr const char* name = "EntitySearchDirection";
    static constexpr std::array<const char*, 2> texts = {"FROM", "TO"};
};

RelationTypeGroup relationTypeGroupFromString(const QString& text);

// A directed, typed link between two entities.
struct EntityRelation {
    EntityId from {EntityType::TENANT, QString()};
    EntityId to {EntityType::TENANT, QString()};
    QString type;
    RelationTypeGroup typeGroup = RelationTypeGroup::COMMON;
    OptionalJson additionalInfo; // a JSON object when present

    bool operator==(const EntityRelation&) const = default;

    // Strict, except "additionalInfo": a JSON object, or JSON text holding an object
    // (or null), is accepted; anything else fails the read.
    static EntityRelation fromJson(const Json& json);
    // "additionalInfo" is written as the object itself, left out when absent.
    Json toJson() const;
    QString toString() const;
};

} // namespace brenmor_client
