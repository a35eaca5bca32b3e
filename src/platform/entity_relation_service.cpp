/*
 * Looks up, saves and deletes relations over the platform's REST interface. Both look-ups build
 * their parameters with relationQuery and share find, which checks the shape and the size of the
 * reply before it converts a single relation. Saving and deleting wait for the exchange and return
 * nothing, so an exception is the only sign of failure.
 */
#include "platform/entity_relation_service.h"

#include "core/input_limits.h"
#include "core/json_read.h"
#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

namespace {

// The caller picks the key names, so one builder serves both directions: "fromId" and "fromType"
// for one, "toId" and "toType" for the other.
QueryParams relationQuery(const char* idKey, const char* typeKey, const EntityId& id, const QString& relationType,
    const std::optional<RelationTypeGroup>& group)
{
    QueryParams query {{QLatin1String(idKey), id.id()}, {QLatin1String(typeKey), toShortString(id.entityType())},
        {QStringLiteral("relationType"), relationType}};
    // Without a group the parameter is left out rather than sent empty; with ALARM it becomes
    // relationTypeGroup=ALARM.
    if (group) {
        query.emplace_back(QStringLiteral("relationTypeGroup"), toShortString(*group));
    }
    return query;
}

} // namespace

QCoro::Task<std::vector<EntityRelation>> EntityRelationService::findByFrom(
    EntityId from, QString relationType, std::optional<RelationTypeGroup> relationTypeGroup)
{
    // Not a coroutine itself: it passes on the task from find, which owns the finished parameters,
    // so nothing refers to these arguments afterwards.
    return find(relationQuery("fromId", "fromType", from, relationType, relationTypeGroup));
}

QCoro::Task<std::vector<EntityRelation>> EntityRelationService::findByTo(
    EntityId to, QString relationType, std::optional<RelationTypeGroup> relationTypeGroup)
{
    return find(relationQuery("toId", "toType", to, relationType, relationTypeGroup));
}

QCoro::Task<std::vector<EntityRelation>> EntityRelationService::find(QueryParams query)
{
    const HttpResponse response
        = co_await m_client.get(QStringLiteral("/api/relations"), defaultHttpOptions(), std::move(query));
    // Refers to JSON held by the response, which therefore has to stay in scope until the loop is
    // done.
    const Json& list = requireJsonBody(response, "EntityRelation[]");
    if (!list.is_array()) {
        throw JsonReadError("EntityRelation[]", std::string("expected array, got ") + jsonread::typeName(list));
    }
    // Checked before reserve, so an oversized reply is refused before memory is set aside for it.
    if (list.size() > std::size_t(inputlimits::kPlatformRelations)) {
        throw JsonReadError("EntityRelation[]",
            "holds " + std::to_string(list.size()) + " relations, more than the "
                + std::to_string(inputlimits::kPlatformRelations) + " a look-up may hold");
    }
    std::vector<EntityRelation> relations;
    relations.reserve(list.size());
    for (const Json& item : list) {
        relations.push_back(EntityRelation::fromJson(item));
    }
    co_return std::move(relations);
}

QCoro::Task<> EntityRelationService::saveRelation(EntityRelation relation)
{
    co_await m_client.post(QStringLiteral("/api/relation"), dumpJsonBytes(relation.toJson()), defaultHttpOptions());
}

QCoro::Task<> EntityRelationService::deleteRelation(EntityId from, QString relationType, EntityId to)
{
    // Both ends and the type pick the relation; this call takes no type group and sends none.
    QueryParams query {{QStringLiteral("fromId"), from.id()},
        {QStringLiteral("fromType"), toShortString(from.entityType())}, {QStringLiteral("relationType"), relationType},
        {QStringLiteral("toId"), to.id()}, {QStringLiteral("toType"), toShortString(to.entityType())}};
    co_await m_client.deleteRequest(QStringLiteral("/api/relation"), defaultHttpOptions(), std::move(query));
}

} // namespace brenmor_client
