/*
 * Finds the project for a point by following "Contains" relations on the platform.
 * projectIdForPoint first looks down from the work order's related project; if the point is not
 * there, it looks up from the point and reads each asset parent until one is a project. The
 * requests run one after another, and a failing one ends the search with its exception.
 */
#include "ui/workorders/logic/workorder_references.h"

#include "platform/asset.h"
#include "platform/asset_service.h"
#include "platform/entity_relation_service.h"
#include "platform/thingsboard_client.h"

using namespace brenmor_client;

namespace {

const QString kContains = QStringLiteral("Contains");
const QString kProjectType = QStringLiteral("MonitoringProject");

// Looks one step down only: a point held by something else inside the project is not found.
QCoro::Task<bool> projectContains(ThingsboardClient& client, QString projectId, QString pointId)
{
    QCoro::Task<std::vector<EntityRelation>> asking
        = client.getEntityRelationService().findByFrom(EntityId(EntityType::ASSET, projectId), kContains);
    const std::vector<EntityRelation> relations = co_await std::move(asking);
    for (const EntityRelation& r : relations) {
        if (r.to.id() == pointId) {
            co_return true;
        }
    }
    co_return false;
}

QCoro::Task<std::optional<QString>> ownProjectOf(ThingsboardClient& client, QString pointId)
{
    QCoro::Task<std::optional<Asset>> reading = client.getAssetService().getAsset(pointId);
    const std::optional<Asset> point = co_await std::move(reading);
    // A missing asset does not end the search; its parents are still looked at.
    if (point && point->type == kProjectType) {
        co_return pointId;
    }
    QCoro::Task<std::vector<EntityRelation>> asking
        = client.getEntityRelationService().findByTo(EntityId(EntityType::ASSET, pointId), kContains);
    const std::vector<EntityRelation> parents = co_await std::move(asking);
    for (const EntityRelation& r : parents) {
        // Parents of other kinds, and those without an id, cannot be read as an asset.
        if (r.from.entityType() != EntityType::ASSET || r.from.id().isEmpty()) {
            continue;
        }
        QCoro::Task<std::optional<Asset>> parentReading = client.getAssetService().getAsset(r.from.id());
        const std::optional<Asset> parent = co_await std::move(parentReading);
        if (parent && parent->type == kProjectType) {
            // The first project in the reply's order wins when several contain the point.
            co_return r.from.id();
        }
    }
    co_return std::nullopt;
}

} // namespace

std::optional<QString> workorderRelatedProjectId(const std::vector<WorkorderEntityRef>& refs)
{
    for (const WorkorderEntityRef& r : refs) {
        if (r.refRole == QLatin1String("RELATED") && r.entityType == QLatin1String("PROJECT")
            && !r.entityId.trimmed().isEmpty()) {
            return r.entityId.trimmed();
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> projectIdForPoint(
    ThingsboardClient& client, std::optional<QString> relatedProjectId, QString pointId)
{
    if (relatedProjectId) {
        QCoro::Task<bool> checking = projectContains(client, *relatedProjectId, pointId);
        const bool contains = co_await std::move(checking);
        if (contains) {
            co_return relatedProjectId;
        }
    }
    QCoro::Task<std::optional<QString>> looking = ownProjectOf(client, pointId);
    const std::optional<QString> own = co_await std::move(looking);
    if (own) {
        co_return own;
    }
    // Either a related project that was not seen to contain the point, or none.
    co_return relatedProjectId;
}
