/*
 * Builds monitoring points and their device bindings from platform assets, attributes and
 * relations. A point is loaded from its asset, then its attributes, and further queries for a
 * device name run only while none has been found. Loading a project finds its assets through
 * relations, starts one load for each and gathers the results sorted. Stored values may be JSON or
 * text holding JSON, so small helpers bring both forms to one shape. A failed single load yields
 * nothing, while a failed relation query for a project's points or a point's bindings reaches the
 * caller.
 */
#include "platform/monitoring_point.h"

#include "core/input_limits.h"
#include "core/json_read.h"
#include "core/log.h"
#include "platform/asset_service.h"
#include "platform/attribute_service.h"
#include "platform/device_service.h"
#include "platform/entity_relation_service.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform/value_helpers.h"

#include <algorithm>

namespace brenmor_client {

namespace {

const QString kPointType = QStringLiteral("MonitoringPoint");

// Unreadable text is an expected case here, since the callers also accept plain words and ids;
// they get nullopt and decide themselves what it means.
std::optional<Json> tryParse(const QString& text)
{
    try {
        return parseJsonWithin(text, inputlimits::kPlatformReplyValues);
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

// The "fields" attribute: JSON text of a list gives its elements; any other text the one
// trimmed word; blank or another value gives none.
QStringList pointFields(const AttributeKvEntry* entry)
{
    QStringList out;
    const QString* text = entry ? std::get_if<QString>(&entry->getValue()) : nullptr;
    if (!text || text->trimmed().isEmpty()) {
        return out;
    }
    const QString trimmed = text->trimmed();
    const std::optional<Json> decoded = tryParse(trimmed);
    // The text ["t","h"] gives two entries, while a bare word such as temp fails the parse and is
    // kept whole below. An empty list gives no entries.
    if (decoded && decoded->is_array()) {
        for (const Json& item : *decoded) {
            out << jsonread::textForm(item);
        }
        return out;
    }
    out << trimmed;
    return out;
}

// Unlike pointFields, this does not require the stored value to be a text. Blank counts as
// missing, so that the caller moves on to its next source for the name.
std::optional<QString> nonBlankText(const AttributeKvEntry* entry)
{
    if (!entry) {
        return std::nullopt;
    }
    const QString text = kvValueText(entry->getValue()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The bound device's id: a text, or the JSON text of an object whose "id" is not null.
std::optional<QString> boundDeviceId(const AttributeKvEntry* entry)
{
    const QString* text = entry ? std::get_if<QString>(&entry->getValue()) : nullptr;
    if (!text) {
        return std::nullopt;
    }
    QString id = text->trimmed();
    // A bare id either fails the parse or decodes to something other than an object, and is then
    // used as it stands. The text {"id":"d1"} is unwrapped to d1.
    if (const std::optional<Json> decoded = tryParse(id); decoded && decoded->is_object()) {
        const auto inner = decoded->find("id");
        if (inner != decoded->end() && !inner->is_null()) {
            id = jsonread::textForm(*inner).trimmed();
        }
    }
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

QCoro::Task<std::optional<QString>> deviceNameOf(ThingsboardClient& client, QString deviceId)
{
    std::optional<QString> name;
    // The name is a detail of the point, so a failed lookup must not fail the whole load; it
    // leaves the name empty and the caller can try its next source.
    try {
        const std::optional<Device> device = co_await client.getDeviceService().getDevice(deviceId);
        if (device) {
            name = device->name;
        }
    } catch (...) {
    }
    co_return name;
}

// Last source for the device name: takes the first relation, in the order the platform returned
// them, that starts at a device. A failed query is treated like having no such relation.
QCoro::Task<std::optional<QString>> measuringDeviceName(ThingsboardClient& client, AssetId pointId)
{
    std::optional<QString> deviceId;
    try {
        const std::vector<EntityRelation> relations
            = co_await client.getEntityRelationService().findByTo(pointId, QStringLiteral("Measures"));
        for (const EntityRelation& r : relations) {
            if (r.from.entityType() == EntityType::DEVICE) {
                deviceId = r.from.id();
                break;
            }
        }
    } catch (...) {
    }
    if (!deviceId) {
        co_return std::nullopt;
    }
    co_return co_await deviceNameOf(client, *deviceId);
}

QCoro::Task<std::optional<MonitoringPoint>> loadPointOrFail(ThingsboardClient& client, EntityId pointId)
{
    const std::optional<Asset> asset = co_await client.getAssetService().getAsset(pointId.id());
    // The check for an id guards the dereference just below; an asset of another type ends the
    // load before its attributes are requested.
    if (!asset || asset->type != kPointType || !asset->id) {
        co_return std::nullopt;
    }
    const AssetId assetId = *asset->id;
    const QStringList keys {QStringLiteral("fields"), QStringLiteral("boundDeviceId"), QStringLiteral("deviceLabel"),
        QStringLiteral("deviceName")};
    // One request brings all four attributes; the steps below only pick from this list, and a
    // missing entry comes through as a null pointer.
    const std::vector<AttributeKvEntry> entries
        = co_await client.getAttributeService().getAttributeKvEntries(assetId, keys);

    MonitoringPoint point;
    point.id = assetId;
    point.name = asset->name;
    const QString label = asset->label.value_or(QString()).trimmed();
    point.label = label.isEmpty() ? asset->name : label;
    point.fields = pointFields(firstEntry(entries, QStringLiteral("fields")));
    point.createdTime = asset->createdTime.value_or(0);
    // From here each source is tried only while the name is still empty, the cheap ones first: the
    // two attributes are already loaded, the later sources cost further requests. A blank
    // "deviceLabel" with a "deviceName" of "Pump 2" gives "Pump 2".
    point.deviceName = nonBlankText(firstEntry(entries, QStringLiteral("deviceLabel")));
    if (!point.deviceName) {
        point.deviceName = nonBlankText(firstEntry(entries, QStringLiteral("deviceName")));
    }
    if (!point.deviceName) {
        if (const std::optional<QString> bound = boundDeviceId(firstEntry(entries, QStringLiteral("boundDeviceId")))) {
            point.deviceName = co_await deviceNameOf(client, *bound);
        }
    }
    // Also reached when a device is bound but its name could not be fetched.
    if (!point.deviceName) {
        point.deviceName = co_await measuringDeviceName(client, assetId);
    }
    co_return point;
}

// An object, or JSON text holding one; nothing otherwise.
std::optional<Json> objectOf(const Json* value)
{
    // The result is a copy, or a freshly decoded object, so it does not depend on the lifetime of
    // `value`.
    if (!value) {
        return std::nullopt;
    }
    if (value->is_object()) {
        return *value;
    }
    if (value->is_string()) {
        std::optional<Json> decoded = tryParse(QString::fromStdString(value->get<std::string>()));
        if (decoded && decoded->is_object()) {
            return decoded;
        }
    }
    return std::nullopt;
}

// The pointer leads into `object` and is valid only while that object lives, so callers must keep
// it in a variable. A member holding JSON null gives a non-null pointer to a null value, which
// differs from a missing member.
const Json* memberOf(const std::optional<Json>& object, const char* key)
{
    if (!object) {
        return nullptr;
    }
    const auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

// A list gives the text of each element; an object the texts of its values without
// repeats, in first-seen order; anything else nothing.
QStringList fieldList(const Json* value)
{
    QStringList out;
    if (!value) {
        return out;
    }
    if (value->is_array()) {
        for (const Json& item : *value) {
            out << jsonread::textForm(item);
        }
    } else if (value->is_object()) {
        for (const Json& item : *value) {
            const QString text = jsonread::textForm(item);
            // The comparison is on the text form: {"a":"t","b":"h","c":"t"} adds t and h once
            // each. The array branch above keeps repeats.
            if (!out.contains(text)) {
                out << text;
            }
        }
    }
    return out;
}

// Each level may be an object or text holding one, so objectOf is applied to the additional info
// and again to its "channel" and "device". The decoded levels stay in local variables because the
// pointers from memberOf lead into them.
MonitoringPointDeviceBinding bindingOf(const EntityRelation& relation)
{
    const std::optional<Json> info = relation.additionalInfo ? objectOf(relation.additionalInfo.get()) : std::nullopt;
    const std::optional<Json> channel = objectOf(memberOf(info, "channel"));
    const std::optional<Json> device = objectOf(memberOf(info, "device"));
    MonitoringPointDeviceBinding binding;
    binding.deviceId = DeviceId::of(relation.from);
    // The device's fields count only when there is no channel object. A channel without "fields"
    // gives an empty list and does not fall back to the device.
    binding.fields = channel ? fieldList(memberOf(channel, "fields")) : fieldList(memberOf(device, "fields"));
    const Json* key = memberOf(channel, "key");
    binding.key = key && !key->is_null() ? jsonread::textForm(*key) : QString();
    return binding;
}

} // namespace

QCoro::Task<std::optional<MonitoringPoint>> MonitoringPoint::loadPoint(EntityId pointId, TbClientService& service)
{
    // This overload is not a coroutine: it takes the client from the service at once, and the
    // returned task works on that reference, so the client must outlive the task.
    return loadPoint(std::move(pointId), service.client());
}

QCoro::Task<std::optional<MonitoringPoint>> MonitoringPoint::loadPoint(EntityId pointId, ThingsboardClient& client)
{
    // The handler only stores the exception; logging and the empty result follow after it, so a
    // failed load looks to the caller like a missing point.
    std::exception_ptr failure;
    std::optional<MonitoringPoint> point;
    try {
        point = co_await loadPointOrFail(client, pointId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("Error loading monitoring point ") + pointId.id() + QStringLiteral(": ")
            + failureText(failure));
        co_return std::nullopt;
    }
    co_return point;
}

QCoro::Task<std::vector<MonitoringPoint>> MonitoringPoint::loadPointsForProject(
    AssetId projectId, TbClientService& service)
{
    return loadPointsForProject(std::move(projectId), service.client());
}

QCoro::Task<std::vector<MonitoringPoint>> MonitoringPoint::loadPointsForProject(
    AssetId projectId, ThingsboardClient& client)
{
    const std::vector<EntityRelation> relations
        = co_await client.getEntityRelationService().findByFrom(projectId, QStringLiteral("Contains"));
    // The loads start at once and run side by side.
    std::vector<QCoro::Task<std::optional<MonitoringPoint>>> loads;
    for (const EntityRelation& r : relations) {
        // A project may contain assets of other types too; those are started here as well, and
        // loadPoint gives nothing for them.
        if (r.to.entityType() == EntityType::ASSET) {
            loads.push_back(loadPoint(r.to, client));
        }
    }
    std::vector<MonitoringPoint> points;
    // Awaiting in list order costs no extra time, as the loads are already under way. A load
    // reports its failure as an empty result, so one bad point does not stop the collection of the
    // others.
    for (auto& load : loads) {
        std::optional<MonitoringPoint> point = co_await std::move(load);
        if (point) {
            points.push_back(std::move(*point));
        }
    }
    // Lower-casing both sides puts "A" before "b" and "b" before "C", where a plain comparison
    // would place the capitals first. Being stable, the sort keeps points with equal labels in the
    // order of the relations.
    std::stable_sort(points.begin(), points.end(),
        [](const MonitoringPoint& a, const MonitoringPoint& b) { return a.label.toLower() < b.label.toLower(); });
    co_return points;
}

QCoro::Task<std::vector<MonitoringPointDeviceBinding>> MonitoringPoint::loadDevicesFormMonitoringPoint(
    AssetId pointId, TbClientService& service)
{
    return loadDevicesFormMonitoringPoint(std::move(pointId), service.client());
}

QCoro::Task<std::vector<MonitoringPointDeviceBinding>> MonitoringPoint::loadDevicesFormMonitoringPoint(
    AssetId pointId, ThingsboardClient& client)
{
    const std::vector<EntityRelation> relations
        = co_await client.getEntityRelationService().findByTo(pointId, QStringLiteral("Measures"));
    std::vector<MonitoringPointDeviceBinding> bindings;
    for (const EntityRelation& r : relations) {
        if (r.from.entityType() != EntityType::DEVICE) {
            continue;
        }
        // The guard sits inside the loop so that one unreadable relation loses only its own
        // binding. The query above is outside it, and its failure ends the call.
        try {
            bindings.push_back(bindingOf(r));
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("MonitoringPoint.loadDevicesFormMonitoringPoint-加载失败: ")
                + QString::fromUtf8(e.what()) + QStringLiteral(" , additionalInfo:")
                + (r.additionalInfo ? QString::fromStdString(dumpJson(*r.additionalInfo)) : QStringLiteral("null")));
        }
    }
    co_return bindings;
}

} // namespace brenmor_client
