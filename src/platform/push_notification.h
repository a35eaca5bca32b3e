#pragma once

#include "core/json.h"
#include "core/optional_json.h"
#include "platform/alarm.h"
#include "platform/base_data.h"

#include <QString>

#include <optional>

namespace brenmor_client {

enum class PushNotificationType {
    GENERAL,
    ALARM,
    DEVICE_ACTIVITY,
    ENTITY_ACTION,
    ALARM_COMMENT,
    RULE_ENGINE_COMPONENT_LIFECYCLE_EVENT,
    ALARM_ASSIGNMENT,
    NEW_PLATFORM_VERSION,
    ENTITIES_LIMIT,
    API_USAGE_LIMIT,
    RULE_NODE,
    RATE_LIMITS,
    INTEGRATION_LIFECYCLE_EVENT,
    EDGE_CONNECTION,
    EDGE_COMMUNICATION_FAILURE,
    EXCEEDED_RATE_LIMITS,
    USER_ACTIVATED,
    USER_REGISTERED,
    UNKNOWN,
};

enum class PushNotificationStatus { SENT, READ };

template <> struct EnumTexts<PushNotificationType> {
    static constexpr const char* name = "PushNotificationType";
    static constexpr std::array<const char*, 19> texts
        = {"GENERAL", "ALARM", "DEVICE_ACTIVITY", "ENTITY_ACTION", "ALARM_COMMENT",
            "RULE_ENGINE_COMPONENT_LIFECYCLE_EVENT", "ALARM_ASSIGNMENT", "NEW_PLATFORM_VERSION", "ENTITIES_LIMIT",
            "API_USAGE_LIMIT", "RULE_NODE", "RATE_LIMITS", "INTEGRATION_LIFECYCLE_EVENT", "EDGE_CONNECTION",
            "EDGE_COMMUNICATION_FAILURE", "EXCEEDED_RATE_LIMITS", "USER_ACTIVATED", "USER_REGISTERED", "UNKNOWN"};
};

template <> struct EnumTexts<PushNotificationStatus> {
    static constexpr const char* name = "PushNotificationStatus";
    static constexpr std::array<const char*, 2> texts = {"SENT", "READ"};
};

// The first member whose name equals the text without regard to case; UNKNOWN otherwise.
PushNotificationType notificationTypeFromString(const QString& text);
// Case-insensitive; any other text throws JsonReadError.
PushNotificationStatus notificationStatusFromString(const QString& text);

struct PushNotificationInfo {
    std::optional<QString> description;
    std::optional<QString> type;
    std::optional<AlarmSeverity> alarmSeverity;
    std::optional<AlarmStatus> alarmStatus;
    std::optional<QString> alarmType;
    std::optional<EntityId> stateEntityId;
    std::optional<bool> acknowledged;
    std::optional<bool> cleared;

    bool operator==(const PushNotificationInfo&) const = default;

    // Every field may be absent; "alarmId" must be text or null (not kept).
    static PushNotificationInfo fromJson(const Json& json, const std::string& path = "PushNotificationInfo");
    QString toString() const;
};

// A notification the platform pushes over the telemetry socket. Strict reader: a
// missing required key or a value of another type fails the read.
struct PushNotification : BaseData<NotificationId> {
    NotificationRequestId requestId {QString()};
    UserId recipientId {QString()};
    QString subject;
    QString text;
    PushNotificationType type = PushNotificationType::UNKNOWN;
    PushNotificationStatus status = PushNotificationStatus::SENT;
    std::optional<PushNotificationInfo> info;
    OptionalJson additionalConfig; // an object when present

    bool operator==(const PushNotification&) const = default;

    static PushNotification fromJson(const Json& json, const std::string& path = "PushNotification");
    QString toString() const;
};

} // namespace brenmor_client
