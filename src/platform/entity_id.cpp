/*
 * Builds entity ids from JSON and writes them back as JSON or display text. Reading resolves the
 * entity type first and then pairs it with the UUID text, so a bad type stops the read before an
 * id exists. Class names come from a table indexed by the enumerator's value, which ties that
 * table to the order of EntityType.
 */
#include "platform/entity_id.h"

#include "core/json_read.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

namespace {

// Entries must stand in the order of EntityType: DEVICE has the value 5, and entry 5 is
// "DeviceId". A type inserted in the enum without an entry at the same position here shifts the
// class names of the types after it.
constexpr std::array<const char*, 44> kClassNames = {
    "TenantId",
    "CustomerId",
    "UserId",
    "DashboardId",
    "AssetId",
    "DeviceId",
    "AlarmId",
    "EntityGroupId",
    "ConverterId",
    "IntegrationId",
    "RuleChainId",
    "RuleNodeId",
    "SchedulerEventId",
    "BlobEntityId",
    "EntityViewId",
    "WidgetsBundleId",
    "WidgetTypeId",
    "RoleId",
    "GroupPermissionId",
    "TenantProfileId",
    "DeviceProfileId",
    "AssetProfileId",
    "ApiUsageStateId",
    "TbResourceId",
    "OtaPackageId",
    "EdgeId",
    "RpcId",
    "QueueId",
    "NotificationTargetId",
    "NotificationTemplateId",
    "NotificationRequestId",
    "NotificationId",
    "NotificationRuleId",
    "QueueStatsId",
    "Oauth2ClientId",
    "DomainId",
    "MobileAppId",
    "MobileAppBundleId",
    "CalculatedFieldId",
    "JobId",
    "AdminSettingsId",
    "AiModelId",
    "ApiKeyId",
    "ReportTemplateId",
};

} // namespace

QString entityIdClassName(EntityType entityType)
{
    // The index is not range-checked, so the argument must be a declared enumerator, 0 to 43.
    return QString::fromLatin1(kClassNames[static_cast<std::size_t>(entityType)]);
}

EntityId EntityId::fromJson(const Json& json, const std::string& path)
{
    JsonObjectReader r(json, path);
    if (!r.containsKey("entityType") || !r.containsKey("id")) {
        throw JsonReadError(path, "Missing entityType or id!");
    }
    const QString typeText = jsonread::string(json.at("entityType"), r.pathOf("entityType"));
    const EntityType type = requireEnumFromText<EntityType>(typeText, r.pathOf("entityType"));
    QString uuid = jsonread::string(json.at("id"), r.pathOf("id"));
    return fromTypeAndUuid(type, std::move(uuid));
}

Json EntityId::toJson() const
{
    Json j = Json::object();
    j["id"] = m_id.toStdString();
    j["entityType"] = toShortString(m_entityType).toStdString();
    return j;
}

QString EntityId::className() const
{
    return entityIdClassName(m_entityType);
}

QString EntityId::toString() const
{
    return className() + QStringLiteral(" {id: ") + m_id + QLatin1Char('}');
}

void throwWrongEntityType(const EntityId& id, EntityType expected, const std::string& path)
{
    throw JsonReadError(path,
        "expected an id of type " + toShortString(expected).toStdString() + ", got "
            + toShortString(id.entityType()).toStdString());
}

} // namespace brenmor_client
