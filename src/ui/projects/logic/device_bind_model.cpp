/*
 * Collects device types from loaded dictionaries, reads the devices of one type page by page, and
 * writes a device's project relation and floor plan marker through the platform client. The
 * functions share no state: a type from the first can feed the second, and an id from that list
 * can feed the bind. The coroutines hold raw pointers across suspension, so the service and the
 * client must outlive their tasks.
 */
#include "ui/projects/logic/device_bind_model.h"

#include "core/json.h"
#include "platform/attribute_service.h"
#include "platform/entity_query.h"
#include "platform/entity_query_service.h"
#include "platform/entity_relation.h"
#include "platform/entity_relation_service.h"
#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

#include <set>

using namespace brenmor_client;

QStringList bindDeviceTypes(const SysDictionaries& dictionaries)
{
    // The set both drops duplicates and sorts, so types read as B, A, B come out as A, B.
    std::set<QString> types;
    auto it = dictionaries.find(QStringLiteral("monitoring-metric"));
    if (it != dictionaries.end()) {
        for (const SysDictOption& option : it->second) {
            if (option.metadata && option.metadata->deviceTypes) {
                for (const QString& type : *option.metadata->deviceTypes) {
                    types.insert(type);
                }
            }
        }
    }
    return QStringList(types.begin(), types.end());
}

QCoro::Task<std::vector<BindChoice>> loadBindChoices(
    EntityQueryService* service, QString type, std::function<bool()> stillWanted)
{
    EntityDataQuery query;
    query.entityFilter = std::make_shared<DeviceTypeFilter>(QStringList {type});
    const EntityKey name {EntityKeyType::ENTITY_FIELD, QStringLiteral("name")};
    query.entityFields = std::vector<EntityKey> {name};
    query.pageLink.pageSize = 50;
    query.pageLink.page = 0;
    query.pageLink.sortOrder = EntityDataSortOrder {name, EntityDataSortOrderDirection::ASC};
    std::vector<BindChoice> choices;
    for (;;) {
        const PageData<EntityData> page = co_await service->findEntityDataByQuery(query);
        for (const EntityData& row : page.data) {
            const QString deviceName = row.field(QStringLiteral("name")).value_or(QString());
            // A row lacking the name field reads as empty text and is skipped too, so a page can
            // add fewer than 50 choices.
            if (!deviceName.isEmpty()) {
                choices.push_back({row.entityId.id(), deviceName});
            }
        }
        // Asked only after the page's rows are added, so a load that is no longer wanted still
        // returns a partial list; the caller has to discard it.
        if (!page.hasNext || (stillWanted && !stillWanted())) {
            break;
        }
        query.pageLink = query.pageLink.nextPageLink();
    }
    co_return choices;
}

QCoro::Task<bool> bindDeviceToProject(ThingsboardClient* client, AssetId project, DeviceId device, MarkPosition at)
{
    EntityRelation relation;
    relation.from = project;
    relation.to = device;
    relation.type = QStringLiteral("Contains");
    relation.typeGroup = RelationTypeGroup::COMMON;
    // Awaited before the marker is written: if this raises, no marker is stored.
    co_await client->getEntityRelationService().saveRelation(relation);
    Json place = Json::object();
    place["x"] = at.x;
    place["y"] = at.y;
    Json values = Json::object();
    values["floorPlanMarker"] = std::move(place);
    const bool written = co_await client->getAttributeService().saveEntityAttributesV2(
        device, QStringLiteral("SERVER_SCOPE"), std::move(values));
    co_return written;
}
