/*
 * Reads, writes and deletes the relations that pair two devices, and gathers the devices and
 * targets a pairing can use. A load queries relations in both directions, keeps those between
 * devices, reads each distinct peer's name once and then builds one item per relation. Conversion
 * between stored parameters and pairing data is left to the fusion rules. The loader owns nothing
 * but refers to the client, and its coroutines use that reference after suspending, so both must
 * outlive a running task.
 */
#include "ui/projects/logic/fusion_loader.h"

#include "app/l10n/platform_error_text.h"
#include "core/log.h"
#include "platform/attribute_service.h"
#include "platform/device_service.h"
#include "platform/entity_query.h"
#include "platform/entity_query_service.h"
#include "platform/entity_relation.h"
#include "platform/entity_relation_service.h"
#include "platform/page_data.h"
#include "platform/telemetry_values.h"
#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <map>
#include <utility>

using namespace brenmor_client;

namespace {

// Carries either the relations or the exception of one query; a null error means the query
// succeeded.
struct Found {
    std::vector<EntityRelation> relations;
    std::exception_ptr error;
};

// One relation query whose failure is kept, so that both queries are always awaited.
QCoro::Task<Found> findFusions(ThingsboardClient* client, EntityId device, bool fromDevice)
{
    Found found;
    try {
        EntityRelationService& relations = client->getEntityRelationService();
        // The pairing is stored as a relation from master to slave, so searching by the from side
        // finds those where this device is master, and searching by the to side those where it is
        // slave.
        QCoro::Task<std::vector<EntityRelation>> query = fromDevice
            ? relations.findByFrom(device, fusion::kRelationType, RelationTypeGroup::COMMON)
            : relations.findByTo(device, fusion::kRelationType, RelationTypeGroup::COMMON);
        found.relations = co_await std::move(query);
    } catch (...) {
        found.error = std::current_exception();
    }
    co_return found;
}

// The trimmed name of a peer device; nothing when it is missing, unnamed or unreadable.
QCoro::Task<std::optional<QString>> peerName(ThingsboardClient* client, QString id)
{
    try {
        QCoro::Task<std::optional<Device>> reading = client->getDeviceService().getDevice(id);
        const std::optional<Device> device = co_await std::move(reading);
        if (device && !device->name.trimmed().isEmpty()) {
            // A co_return inside the try ends the read with a name; a missing device, a blank name
            // or a caught failure falls through to the empty result below.
            co_return device->name.trimmed();
        }
    } catch (...) {
        debugLog(QStringLiteral("加载融合设备 ") + id + QStringLiteral(" 失败: ")
            + platformErrorText(std::current_exception()));
    }
    co_return std::nullopt;
}

// Builds one item as seen from the open device, which stands on the master side when asMaster is
// true and on the slave side otherwise. Ids and names are swapped accordingly: for open device A,
// a relation from B to A gives master B and slave A.
FusionItem itemOf(const EntityRelation& relation, bool asMaster, const QString& platformId, const QString& ownName,
    const std::map<QString, QString>& names, const QString& unknownName)
{
    const QString peerId = (asMaster ? relation.to.id() : relation.from.id()).trimmed();
    // The id is trimmed the same way as the keys load puts in the map; without that, a padded id
    // would miss its name.
    auto named = names.find(peerId);
    const QString peerName = named == names.end() ? unknownName : named->second;
    std::optional<FusionAdditionalInfo> params;
    try {
        // A relation without additional info is read as JSON null. A failure leaves params empty,
        // so the item is still built, with no target keys, and the other pairings are unaffected.
        params = fusion::readParams(relation.additionalInfo ? *relation.additionalInfo : Json());
    } catch (...) {
        debugLog(QStringLiteral("解析融合配置失败(") + (asMaster ? QStringLiteral("master") : QStringLiteral("slave"))
            + QStringLiteral("): ") + platformErrorText(std::current_exception()));
    }
    FusionItem item;
    item.masterName = asMaster ? ownName : peerName;
    item.slaveName = asMaster ? peerName : ownName;
    item.targetKeys = params ? fusion::targetKeysOf(*params) : QStringList();
    item.data = fusion::dataOf(asMaster ? platformId : peerId, asMaster ? peerId : platformId, params);
    return item;
}

} // namespace

QCoro::Task<std::vector<FusionItem>> FusionLoader::load(QString platformId, QString ownName, QString unknownName)
{
    platformId = platformId.trimmed();
    if (platformId.isEmpty()) {
        co_return std::vector<FusionItem>();
    }
    const EntityId device(EntityType::DEVICE, platformId);
    // QCoro tasks start running when called, so both queries are under way before the first is
    // awaited.
    QCoro::Task<Found> fromQuery = findFusions(&m_client, device, true);
    QCoro::Task<Found> toQuery = findFusions(&m_client, device, false);
    Found asMaster = co_await std::move(fromQuery);
    Found asSlave = co_await std::move(toQuery);
    // Errors are raised only after both tasks have ended. When both failed, the master-side error
    // is the one raised.
    if (asMaster.error) {
        std::rethrow_exception(asMaster.error);
    }
    if (asSlave.error) {
        std::rethrow_exception(asSlave.error);
    }
    // The flag records which query a relation came from: true means the open device is master.
    // Appending the master side first fixes the order of the result.
    std::vector<std::pair<EntityRelation, bool>> kept;
    for (EntityRelation& r : asMaster.relations) {
        if (r.to.entityType() == EntityType::DEVICE) {
            kept.emplace_back(std::move(r), true);
        }
    }
    for (EntityRelation& r : asSlave.relations) {
        if (r.from.entityType() == EntityType::DEVICE) {
            kept.emplace_back(std::move(r), false);
        }
    }
    QStringList peers;
    for (const auto& [relation, master] : kept) {
        const QString id = (master ? relation.to.id() : relation.from.id()).trimmed();
        // A peer paired in several relations, or in both directions, is read once. Empty ids are
        // left out, and their items get unknownName.
        if (!id.isEmpty() && !peers.contains(id)) {
            peers << id;
        }
    }
    // All name reads are started here before any is awaited, so they overlap instead of running
    // one after another.
    std::vector<QCoro::Task<std::optional<QString>>> reads;
    for (const QString& id : peers) {
        reads.push_back(peerName(&m_client, id));
    }
    std::map<QString, QString> names;
    for (qsizetype i = 0; i < peers.size(); ++i) {
        // reads[i] belongs to peers[i], as both were filled in the same order. A read that gave no
        // name adds no entry, which makes itemOf use unknownName.
        const std::optional<QString> name = co_await std::move(reads[static_cast<std::size_t>(i)]);
        if (name) {
            names[peers[i]] = *name;
        }
    }
    std::vector<FusionItem> items;
    for (const auto& [relation, master] : kept) {
        items.push_back(itemOf(relation, master, platformId, ownName, names, unknownName));
    }
    co_return items;
}

QCoro::Task<std::vector<FusionDeviceOption>> FusionLoader::loadDeviceOptions(
    QString openDeviceId, std::function<bool()> stillWanted)
{
    fusion::DeviceOptions options;
    openDeviceId = openDeviceId.trimmed();
    if (!openDeviceId.isEmpty()) {
        // This read has its own try, so the list of other devices is still loaded when the open
        // device cannot be read.
        try {
            QCoro::Task<std::optional<Device>> reading = m_client.getDeviceService().getDevice(openDeviceId);
            const std::optional<Device> device = co_await std::move(reading);
            if (device) {
                // Added without the type test used in the loop below, so the open device is
                // offered even if its type is not a fusion model.
                options.add(device->id ? device->id->id() : QString(), device->name);
            }
        } catch (...) {
            debugLog(QStringLiteral("加载当前设备失败(deviceUuid=") + openDeviceId + QStringLiteral("): ")
                + platformErrorText(std::current_exception()));
        }
    }
    EntityDataQuery query;
    query.entityFilter = std::make_shared<EntityTypeFilter>(EntityType::DEVICE);
    const EntityKey name {EntityKeyType::ENTITY_FIELD, QStringLiteral("name")};
    const EntityKey type {EntityKeyType::ENTITY_FIELD, QStringLiteral("type")};
    query.entityFields = std::vector<EntityKey> {name, type};
    query.pageLink.pageSize = 50;
    query.pageLink.page = 0;
    query.pageLink.sortOrder = EntityDataSortOrder {name, EntityDataSortOrderDirection::ASC};
    for (;;) {
        QCoro::Task<PageData<EntityData>> reading = m_client.getEntityQueryService().findEntityDataByQuery(query);
        const PageData<EntityData> page = co_await std::move(reading);
        for (const EntityData& row : page.data) {
            // The query asks for every device and the type is tested here, so a page may add no
            // options while later pages still do.
            if (fusion::isFusionModelType(row.field(QStringLiteral("type")).value_or(QString()))) {
                options.add(row.entityId.id(), row.field(QStringLiteral("name")).value_or(QString()));
            }
        }
        // The page just read is already added when stillWanted is asked. A false answer ends the
        // loop normally, so the caller receives a shortened list, not an error.
        if (!page.hasNext || (stillWanted && !stillWanted())) {
            break;
        }
        query.pageLink = query.pageLink.nextPageLink();
    }
    co_return options.sorted();
}

QCoro::Task<std::vector<fusion::TargetOption>> FusionLoader::loadTargets(QString deviceId)
{
    try {
        const QStringList keys {QStringLiteral("targets")};
        QCoro::Task<std::vector<AttributeKvEntry>> reading
            = m_client.getAttributeService().getAttributeKvEntries(EntityId(EntityType::DEVICE, deviceId), keys);
        const std::vector<AttributeKvEntry> entries = co_await std::move(reading);
        for (const AttributeKvEntry& entry : entries) {
            // Entries under another key are passed over; the first one named "targets" decides the
            // result, whether it reads or not.
            if (entry.getKey() != keys.first()) {
                continue;
            }
            const KvValue& value = entry.getValue();
            Json json;
            // Text becomes a JSON string value and is not parsed here; a value of any other kind
            // leaves json null. Both go to readTargets.
            if (const QString* text = std::get_if<QString>(&value)) {
                json = text->toStdString();
            }
            // A value that does not read is caught here and logged as a parse failure, apart from
            // the outer handler, which logs failed loads.
            try {
                co_return fusion::readTargets(json);
            } catch (const JsonReadError& error) {
                debugLog(QStringLiteral("解析设备标靶失败(deviceUuid=") + deviceId + QStringLiteral("): ")
                    + QString::fromUtf8(error.what()));
                co_return std::vector<fusion::TargetOption>();
            }
        }
    } catch (...) {
        debugLog(QStringLiteral("加载设备标靶失败(deviceUuid=") + deviceId + QStringLiteral("): ")
            + platformErrorText(std::current_exception()));
    }
    co_return std::vector<fusion::TargetOption>();
}

// The master and slave ids become the two ends of the relation, and the settings travel as its
// additional info. The direction matters: load decides from it which device is master.
QCoro::Task<> FusionLoader::save(FusionData data)
{
    EntityRelation relation;
    relation.from = EntityId(EntityType::DEVICE, data.masterId);
    relation.to = EntityId(EntityType::DEVICE, data.slaveId);
    relation.type = fusion::kRelationType;
    relation.typeGroup = RelationTypeGroup::COMMON;
    relation.additionalInfo = fusion::paramsToWrite(data).toJson();
    QCoro::Task<> saving = m_client.getEntityRelationService().saveRelation(relation);
    co_await std::move(saving);
}

// The arguments must be in the same order as in the stored relation, since the master is the from
// end.
QCoro::Task<> FusionLoader::remove(QString masterId, QString slaveId)
{
    QCoro::Task<> removing = m_client.getEntityRelationService().deleteRelation(
        EntityId(EntityType::DEVICE, masterId), fusion::kRelationType, EntityId(EntityType::DEVICE, slaveId));
    co_await std::move(removing);
}

QCoro::Task<bool> FusionLoader::calibrate(QString masterId)
{
    Json telemetry = Json::object();
    telemetry["calibrate3D"] = true;
    QCoro::Task<bool> sending
        = m_client.getAttributeService().saveEntityTelemetry(EntityId(EntityType::DEVICE, masterId), telemetry);
    // Passes on the platform's answer to the telemetry write; it tells whether the request was
    // accepted, not whether the device has calibrated.
    const bool sent = co_await std::move(sending);
    co_return sent;
}
