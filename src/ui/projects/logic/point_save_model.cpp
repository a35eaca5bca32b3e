/*
 * Turns the editor's form into the JSON the platform stores and writes it through a fixed sequence
 * of awaited requests. The free functions only compute: checkPointForm picks the first problem,
 * while measuresInfo and pointAttributes build their payloads from the same form through
 * metricList and storedTargetId, so both carry the same target and codes. PointSaver::save then
 * runs saveAsset, writes the attributes, saves the device relation and calls unbindPrevious when
 * the device differs. m_pointId, m_containsWritten and m_boundDeviceId survive between calls and
 * change only after the requests they record have succeeded, so a repeated save on the same object
 * continues from there.
 */
#include "ui/projects/logic/point_save_model.h"

#include "core/short_id.h"
#include "platform/asset_service.h"
#include "platform/attribute_service.h"
#include "platform/entity_relation_service.h"
#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace brenmor_client;

namespace {

Json metricList(const QStringList& metrics)
{
    // Starting from an explicit array makes an empty selection serialize as [] instead of null.
    Json list = Json::array();
    for (const auto& code : metrics) {
        list.push_back(toStdString(code));
    }
    return list;
}

QString storedTargetId(const PointSaveForm& form)
{
    // A target the form still holds is ignored for a device that is not a camera, and an unset one
    // becomes empty text, so callers can write the key in either case.
    return form.qdx ? form.targetId.value_or(QString()).trimmed() : QString();
}

} // namespace

std::optional<PointFormProblem> checkPointForm(const PointSaveForm& form)
{
    if (form.name.trimmed().isEmpty()) {
        return PointFormProblem::noName;
    }
    if (!form.deviceSelected) {
        return PointFormProblem::noDevice;
    }
    if (form.metrics.isEmpty()) {
        return PointFormProblem::noMetrics;
    }
    if (form.qdx && form.targetId.value_or(QString()).isEmpty()) {
        return PointFormProblem::noTarget;
    }
    return std::nullopt;
}

Json measuresInfo(const PointSaveForm& form)
{
    Json info = Json::object();
    if (!form.qdx) {
        info["device"]["fields"] = metricList(form.metrics);
        return info;
    }
    Json channel = Json::object();
    channel["key"] = toStdString(storedTargetId(form));
    // Anything but the exact text "Global" takes the list form below.
    if (form.coordinateSystem == QStringLiteral("Global")) {
        Json fields = Json::object();
        for (const auto& code : form.metrics) {
            // The codes "x" and "y" become {"x3d": "x", "y3d": "y"}; a code listed twice would
            // collapse into one entry here, but not in the list form.
            fields[toStdString(code + QStringLiteral("3d"))] = toStdString(code);
        }
        channel["fields"] = std::move(fields);
    } else {
        channel["fields"] = metricList(form.metrics);
    }
    channel["prefix"] = "";
    channel["separator"] = ".";
    info["channel"] = std::move(channel);
    return info;
}

Json pointAttributes(const PointSaveForm& form)
{
    Json values = Json::object();
    values["floorPlanMarker"] = Json {{"x", form.markerX}, {"y", form.markerY}};
    values["fields"] = metricList(form.metrics);
    values["targetId"] = toStdString(storedTargetId(form));
    values["deviceProfileName"] = toStdString(form.deviceType);
    values["deviceLabel"] = toStdString(form.deviceLabel);
    values["deviceName"] = toStdString(form.deviceName);
    values["coordinateSystem"] = toStdString(form.coordinateSystem);
    // These entries follow the fixed keys, so a threshold named like one of them replaces its
    // value. An unset or non-object value adds nothing.
    if (form.changedThresholds && form.changedThresholds->is_object()) {
        for (const auto& [key, value] : form.changedThresholds->items()) {
            values[key] = value;
        }
    }
    return values;
}

PointSaver::PointSaver(
    ThingsboardClient& client, AssetId projectId, std::optional<AssetId> pointId, QString boundDeviceId)
    : m_client(client)
    , m_projectId(std::move(projectId))
    , m_pointId(std::move(pointId))
    , m_boundDeviceId(boundDeviceId.trimmed())
    , m_containsWritten(m_pointId.has_value())
{
}

// On normal return m_pointId is set, which save and unbindPrevious rely on when they dereference
// it; every other outcome throws.
QCoro::Task<> PointSaver::saveAsset(QString label)
{
    AssetService& assets = m_client.getAssetService();
    if (!m_pointId) {
        Asset asset;
        asset.name = generateShortId(ShortIdType::point);
        asset.type = QStringLiteral("MonitoringPoint");
        asset.label = label;
        QCoro::Task<Asset> creating = assets.saveAsset(asset);
        const Asset saved = co_await std::move(creating);
        // Throwing before m_pointId is stored keeps the point new, so the next save tries to
        // create it again.
        if (!saved.id || saved.id->id().isEmpty()) {
            throw std::runtime_error("Failed to create monitoring point");
        }
        m_pointId = saved.id;
    } else {
        // The stored asset is read first and sent back with only its label altered, so its other
        // fields keep the values just read.
        QCoro::Task<std::optional<Asset>> reading = assets.getAsset(m_pointId->id());
        std::optional<Asset> asset = co_await std::move(reading);
        if (!asset) {
            throw std::runtime_error("Monitoring point does not exist");
        }
        asset->label = label;
        QCoro::Task<Asset> saving = assets.saveAsset(*asset);
        co_await std::move(saving);
    }
    // Checked apart from the creation above: if this request throws, m_pointId is already set, and
    // the next save takes the update branch but still writes the relation.
    if (!m_containsWritten) {
        EntityRelation contains;
        contains.from = m_projectId;
        contains.to = *m_pointId;
        contains.type = QStringLiteral("Contains");
        QCoro::Task<> relating = m_client.getEntityRelationService().saveRelation(contains);
        co_await std::move(relating);
        m_containsWritten = true;
    }
}

QCoro::Task<> PointSaver::unbindPrevious(QString previousDeviceId)
{
    EntityRelationService& relations = m_client.getEntityRelationService();
    QCoro::Task<std::vector<EntityRelation>> finding = relations.findByTo(*m_pointId, QStringLiteral("Measures"));
    const std::vector<EntityRelation> found = co_await std::move(finding);
    for (const auto& relation : found) {
        // The entity type is compared along with the id, so only a device's relation can match.
        // Without a match nothing is deleted and the call returns normally.
        if (relation.from.entityType() == EntityType::DEVICE && relation.from.id() == previousDeviceId) {
            QCoro::Task<> deleting = relations.deleteRelation(relation.from, QStringLiteral("Measures"), *m_pointId);
            co_await std::move(deleting);
            break;
        }
    }
}

QCoro::Task<PointSaver::Outcome> PointSaver::save(PointSaveForm form)
{
    // Checked before the first request, so this failure leaves the platform untouched.
    if (form.deviceId.trimmed().isEmpty()) {
        throw std::runtime_error("Selected device ID is empty");
    }
    const QString deviceId = form.deviceId.trimmed();
    const Json info = measuresInfo(form);
    QCoro::Task<> asset = saveAsset(form.name.trimmed());
    co_await std::move(asset);

    // The asset and its label are already stored at this point. A refusal leaves them so, and
    // m_boundDeviceId still names the earlier device.
    QCoro::Task<bool> writing = m_client.getAttributeService().saveEntityAttributesV2(
        *m_pointId, QStringLiteral("SERVER_SCOPE"), pointAttributes(form));
    const bool written = co_await std::move(writing);
    if (!written) {
        co_return Outcome::refused;
    }

    EntityRelation measures;
    measures.from = DeviceId(deviceId);
    measures.to = *m_pointId;
    measures.type = QStringLiteral("Measures");
    measures.additionalInfo = info;
    QCoro::Task<> binding = m_client.getEntityRelationService().saveRelation(measures);
    co_await std::move(binding);

    // The previous binding goes last and is forgotten only once deleted, so that a retry
    // deletes it again.
    if (!m_boundDeviceId.isEmpty() && m_boundDeviceId != deviceId) {
        QCoro::Task<> unbinding = unbindPrevious(m_boundDeviceId);
        co_await std::move(unbinding);
    }
    // Saving the same device again now compares equal above and sends no delete.
    m_boundDeviceId = deviceId;
    co_return Outcome::saved;
}
