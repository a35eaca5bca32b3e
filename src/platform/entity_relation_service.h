#pragma once

#include "platform/entity_relation.h"
#include "platform/http_types.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace brenmor_client {

class ThingsboardClient;

class EntityRelationService {
public:
    explicit EntityRelationService(ThingsboardClient& client)
        : m_client(client)
    {
    }

    // GET "/api/relations" with "fromId", "fromType", "relationType" and, when given,
    // "relationTypeGroup"; one relation that does not read fails the whole look-up.
    QCoro::Task<std::vector<EntityRelation>> findByFrom(
        EntityId from, QString relationType, std::optional<RelationTypeGroup> relationTypeGroup = {});
    QCoro::Task<std::vector<EntityRelation>> findByTo(
        EntityId to, QString relationType, std::optional<RelationTypeGroup> relationTypeGroup = {});
    QCoro::Task<> saveRelation(EntityRelation relation);
    QCoro::Task<> deleteRelation(EntityId from, QString relationType, EntityId to);

private:
    QCoro::Task<std::vector<EntityRelation>> find(QueryParams query);

    ThingsboardClient& m_client;
};

} // namespace brenmor_client
