/*
 * Turns platform notification JSON into records and prints them as text for people to read.
 * PushNotification::fromJson reads the required fields first, hands the optional "info" object to
 * PushNotificationInfo, and finishes with the id and creation time shared by platform records.
 * Errors carry the path of the field, which is passed down into nested objects.
 */
#include "platform/push_notification.h"

#include "platform/platform_record_json.h"

namespace brenmor_client {

using namespace detail;

// A type this client does not know becomes UNKNOWN, so such a notification can still be read; an
// unknown status throws instead.
PushNotificationType notificationTypeFromString(const QString& text)
{
    return enumFromText<PushNotificationType>(text).value_or(PushNotificationType::UNKNOWN);
}

PushNotificationStatus notificationStatusFromString(const QString& text)
{
    return requireEnumFromText<PushNotificationStatus>(text, "PushNotificationStatus");
}

PushNotificationInfo PushNotificationInfo::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    PushNotificationInfo info;
    info.description = r.string("description");
    info.type = r.string("type");
    // Absent or null leaves the field unset, but text that names no severity fails the whole
    // notification.
    if (auto severity = r.string("alarmSeverity")) {
        info.alarmSeverity = requireEnumFromText<AlarmSeverity>(*severity, r.pathOf("alarmSeverity"));
    }
    if (auto status = r.string("alarmStatus")) {
        info.alarmStatus = requireEnumFromText<AlarmStatus>(*status, r.pathOf("alarmStatus"));
    }
    r.string("alarmId"); // must be text or null; not kept
    info.alarmType = r.string("alarmType");
    info.stateEntityId = readAnyId(r, "stateEntityId");
    info.acknowledged = r.boolean("acknowledged");
    info.cleared = r.boolean("cleared");
    return info;
}

QString PushNotificationInfo::toString() const
{
    return TextForm(QStringLiteral("NotificationInfo"))
        .field("description", description)
        .field("type", type)
        .field("alarmSeverity", alarmSeverity)
        .field("alarmStatus", alarmStatus)
        .field("alarmType", alarmType)
        .field("stateEntityId", stateEntityId)
        .field("acknowledged", acknowledged)
        .field("cleared", cleared)
        .str();
}

PushNotification PushNotification::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    PushNotification n;
    n.requestId = requireId<NotificationRequestId>(r, "requestId");
    n.recipientId = requireId<UserId>(r, "recipientId");
    n.subject = r.requireString("subject");
    n.text = r.requireString("text");
    // The key must be present, yet its text may be anything.
    n.type = notificationTypeFromString(r.requireString("type"));
    // Does not go through notificationStatusFromString, so that an error gives the field's path
    // and not just the enum name.
    n.status = requireEnumFromText<PushNotificationStatus>(r.requireString("status"), r.pathOf("status"));
    if (const Json* info = r.object("info")) {
        n.info = PushNotificationInfo::fromJson(*info, r.pathOf("info"));
    }
    n.additionalConfig = readObjectValue(r, "additionalConfig");
    // The cast selects the overload that reads both id and createdTime. Either may be absent, but
    // an id of another entity type throws.
    readBase(r, static_cast<BaseData<NotificationId>&>(n));
    return n;
}

QString PushNotification::toString() const
{
    return TextForm(QStringLiteral("Notification"))
        .field("id", id)
        .field("createdTime", createdTime)
        .field("requestId", requestId)
        .field("recipientId", recipientId)
        .field("subject", subject)
        .field("text", text)
        .field("type", type)
        .field("status", status)
        .field("info", info)
        .field("additionalConfig", additionalConfig)
        .str();
}

} // namespace brenmor_client
