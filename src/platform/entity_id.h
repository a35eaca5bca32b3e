/*
 * Defines how the client names a platform entity: an entity type plus a UUID text, held by one
 * value class. A template fixes the type at compile time, so functions and record fields can ask
 * for a device id or a tenant id and the compiler keeps them apart. JSON enters through the
 * untyped reader, and the typed reader then compares the type found with the one it stands for.
 * The enum, its wire texts and the class-name table in the source file run in parallel and have to
 * change together.
 */
#pragma once

#include "core/json.h"
#include "platform/enum_text.h"

#include <QString>

#include <optional>
#include <string>

namespace brenmor_client {

// The platform's entity types, in the platform's declaration order.
enum class EntityType {
    // Values start at 0 and have no gaps. entityIdClassName uses them as array indexes, so a new
    // enumerator goes in at the same position in the class-name table and in the texts below.
    TENANT,
    CUSTOMER,
    USER,
    DASHBOARD,
    ASSET,
    DEVICE,
    ALARM,
    ENTITY_GROUP,
    CONVERTER,
    INTEGRATION,
    RULE_CHAIN,
    RULE_NODE,
    SCHEDULER_EVENT,
    BLOB_ENTITY,
    ENTITY_VIEW,
    WIDGETS_BUNDLE,
    WIDGET_TYPE,
    ROLE,
    GROUP_PERMISSION,
    TENANT_PROFILE,
    DEVICE_PROFILE,
    ASSET_PROFILE,
    API_USAGE_STATE,
    TB_RESOURCE,
    OTA_PACKAGE,
    EDGE,
    RPC,
    QUEUE,
    NOTIFICATION_TARGET,
    NOTIFICATION_TEMPLATE,
    NOTIFICATION_REQUEST,
    NOTIFICATION,
    NOTIFICATION_RULE,
    QUEUE_STATS,
    OAUTH2_CLIENT,
    DOMAIN,
    MOBILE_APP,
    MOBILE_APP_BUNDLE,
    CALCULATED_FIELD,
    JOB,
    ADMIN_SETTINGS,
    AI_MODEL,
    API_KEY,
    REPORT_TEMPLATE,
};

// Wire text of each entity type, listed in enum order with one entry per enumerator. The array
// size is written out, so adding a type means raising the 44 here and in the class-name table too.
template <> struct EnumTexts<EntityType> {
    static constexpr const char* name = "EntityType";
    static constexpr std::array<const char*, 44> texts = {
        "TENANT",
        "CUSTOMER",
        "USER",
        "DASHBOARD",
        "ASSET",
        "DEVICE",
        "ALARM",
        "ENTITY_GROUP",
        "CONVERTER",
        "INTEGRATION",
        "RULE_CHAIN",
        "RULE_NODE",
        "SCHEDULER_EVENT",
        "BLOB_ENTITY",
        "ENTITY_VIEW",
        "WIDGETS_BUNDLE",
        "WIDGET_TYPE",
        "ROLE",
        "GROUP_PERMISSION",
        "TENANT_PROFILE",
        "DEVICE_PROFILE",
        "ASSET_PROFILE",
        "API_USAGE_STATE",
        "TB_RESOURCE",
        "OTA_PACKAGE",
        "EDGE",
        "RPC",
        "QUEUE",
        "NOTIFICATION_TARGET",
        "NOTIFICATION_TEMPLATE",
        "NOTIFICATION_REQUEST",
        "NOTIFICATION",
        "NOTIFICATION_RULE",
        "QUEUE_STATS",
        "OAUTH2_CLIENT",
        "DOMAIN",
        "MOBILE_APP",
        "MOBILE_APP_BUNDLE",
        "CALCULATED_FIELD",
        "JOB",
        "ADMIN_SETTINGS",
        "AI_MODEL",
        "API_KEY",
        "REPORT_TEMPLATE",
    };
};

// No JSON document is involved here, so the fixed label "EntityType" is passed where the JSON
// reader passes the path of the key.
inline EntityType entityTypeFromString(const QString& text)
{
    return requireEnumFromText<EntityType>(text, "EntityType");
}

// A platform entity's name: its entity type and UUID text. The typed ids below are
// EntityIds whose type is fixed; two ids are the same entity when type and UUID match.
class EntityId {
public:
    // The text is stored as given, without a check that it is a UUID. An empty text is accepted as
    // well: Device starts its deviceProfileId that way.
    EntityId(EntityType entityType, QString id)
        : m_entityType(entityType)
        , m_id(std::move(id))
    {
    }

    EntityType entityType() const { return m_entityType; }
    const QString& id() const { return m_id; }

    // The id factory: the id of that type (its class follows the type).
    static EntityId fromTypeAndUuid(EntityType entityType, QString uuid)
    {
        // Performs no check that the text suits the type; the result is a plain EntityId, which
        // TypedEntityId::of can turn into a typed one.
        return EntityId(entityType, std::move(uuid));
    }

    // Reads {"id", "entityType"}: both keys must be present ("Missing entityType or id!"),
    // both texts; the type is matched without regard to case. Throws JsonReadError.
    static EntityId fromJson(const Json& json, const std::string& path = "EntityId");
    // {"id": uuid, "entityType": wire text}.
    Json toJson() const;

    // "DeviceId", "AssetId", ... after the entity type.
    QString className() const;
    // "DeviceId {id: <uuid>}".
    QString toString() const;

    // Compares the type and then the text exactly, so two UUID texts that differ only in letter
    // case are different ids. Typed ids declare no comparison of their own and use this one, which
    // lets a DeviceId equal a plain EntityId with the same type and text.
    bool operator==(const EntityId&) const = default;

private:
    EntityType m_entityType;
    QString m_id;
};

// Works from the type alone, for callers that have no id at hand; EntityId::className forwards to
// it.
QString entityIdClassName(EntityType entityType);

// Kept out of the template so that the message is built in one place for all typed ids. It must
// not return: of() relies on it to stop a mismatched id from being rewrapped.
[[noreturn]] void throwWrongEntityType(const EntityId& id, EntityType expected, const std::string& path);

// An id whose entity type is fixed; its readers refuse an id object of another type.
template <EntityType Type> class TypedEntityId : public EntityId {
public:
    // Lets generic code ask an id class for its entity type without having an object.
    static constexpr EntityType kEntityType = Type;

    // Explicit, so a bare string never turns into an id silently, and a string meant for one kind
    // of entity has to be given its type by name.
    explicit TypedEntityId(QString uuid)
        : EntityId(Type, std::move(uuid))
    {
    }

    // EntityId::fromJson, then the type check.
    static TypedEntityId fromJson(const Json& json, const std::string& path = "EntityId")
    {
        // The same path goes to both steps, so a malformed id and an id of the wrong type are
        // reported at the same place in the document.
        return of(EntityId::fromJson(json, path), path);
    }

    // The typed id of an EntityId of this type; JsonReadError at `path` otherwise.
    static TypedEntityId of(const EntityId& id, const std::string& path = "EntityId")
    {
        // For DeviceId, an id of type ASSET ends here with "expected an id of type DEVICE, got
        // ASSET". Without the check the constructor below would relabel the asset's UUID as a
        // device.
        if (id.entityType() != Type) {
            throwWrongEntityType(id, Type, path);
        }
        // Only the text is copied over; the type comes from the template argument, which the check
        // has just shown to be equal.
        return TypedEntityId(id.id());
    }
};

using TenantId = TypedEntityId<EntityType::TENANT>;
using CustomerId = TypedEntityId<EntityType::CUSTOMER>;
using UserId = TypedEntityId<EntityType::USER>;
using DashboardId = TypedEntityId<EntityType::DASHBOARD>;
using AssetId = TypedEntityId<EntityType::ASSET>;
using DeviceId = TypedEntityId<EntityType::DEVICE>;
using AlarmId = TypedEntityId<EntityType::ALARM>;
using EntityGroupId = TypedEntityId<EntityType::ENTITY_GROUP>;
using ConverterId = TypedEntityId<EntityType::CONVERTER>;
using IntegrationId = TypedEntityId<EntityType::INTEGRATION>;
using RuleChainId = TypedEntityId<EntityType::RULE_CHAIN>;
using RuleNodeId = TypedEntityId<EntityType::RULE_NODE>;
using SchedulerEventId = TypedEntityId<EntityType::SCHEDULER_EVENT>;
using BlobEntityId = TypedEntityId<EntityType::BLOB_ENTITY>;
using EntityViewId = TypedEntityId<EntityType::ENTITY_VIEW>;
using WidgetsBundleId = TypedEntityId<EntityType::WIDGETS_BUNDLE>;
using WidgetTypeId = TypedEntityId<EntityType::WIDGET_TYPE>;
using RoleId = TypedEntityId<EntityType::ROLE>;
using GroupPermissionId = TypedEntityId<EntityType::GROUP_PERMISSION>;
using TenantProfileId = TypedEntityId<EntityType::TENANT_PROFILE>;
using DeviceProfileId = TypedEntityId<EntityType::DEVICE_PROFILE>;
using AssetProfileId = TypedEntityId<EntityType::ASSET_PROFILE>;
using ApiUsageStateId = TypedEntityId<EntityType::API_USAGE_STATE>;
using TbResourceId = TypedEntityId<EntityType::TB_RESOURCE>;
using OtaPackageId = TypedEntityId<EntityType::OTA_PACKAGE>;
using EdgeId = TypedEntityId<EntityType::EDGE>;
using RpcId = TypedEntityId<EntityType::RPC>;
using QueueId = TypedEntityId<EntityType::QUEUE>;
using NotificationTargetId = TypedEntityId<EntityType::NOTIFICATION_TARGET>;
using NotificationTemplateId = TypedEntityId<EntityType::NOTIFICATION_TEMPLATE>;
using NotificationRequestId = TypedEntityId<EntityType::NOTIFICATION_REQUEST>;
using NotificationId = TypedEntityId<EntityType::NOTIFICATION>;
using NotificationRuleId = TypedEntityId<EntityType::NOTIFICATION_RULE>;
using QueueStatsId = TypedEntityId<EntityType::QUEUE_STATS>;
using Oauth2ClientId = TypedEntityId<EntityType::OAUTH2_CLIENT>;
using DomainId = TypedEntityId<EntityType::DOMAIN>;
using MobileAppId = TypedEntityId<EntityType::MOBILE_APP>;
using MobileAppBundleId = TypedEntityId<EntityType::MOBILE_APP_BUNDLE>;
using CalculatedFieldId = TypedEntityId<EntityType::CALCULATED_FIELD>;
using JobId = TypedEntityId<EntityType::JOB>;
using AdminSettingsId = TypedEntityId<EntityType::ADMIN_SETTINGS>;
using AiModelId = TypedEntityId<EntityType::AI_MODEL>;
using ApiKeyId = TypedEntityId<EntityType::API_KEY>;
using ReportTemplateId = TypedEntityId<EntityType::REPORT_TEMPLATE>;

} // namespace brenmor_client
