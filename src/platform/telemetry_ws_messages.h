#pragma once

// The frames of the platform's telemetry WebSocket: outgoing commands (sent inside a
// TelemetryPluginCmdsWrapper) and incoming updates (WebsocketDataMsg).

#include "core/json.h"
#include "platform/entity_id.h"
#include "platform/entity_query.h"
#include "platform/page_data.h"
#include "platform/push_notification.h"
#include "platform/telemetry_values.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace brenmor_client {

enum class WsCmdType { ATTRIBUTES, TIMESERIES, AUTH };

template <> struct EnumTexts<WsCmdType> {
    static constexpr const char* name = "WsCmdType";
    static constexpr std::array<const char*, 3> texts = {"ATTRIBUTES", "TIMESERIES", "AUTH"};
};

// --- outgoing ---------------------------------------------------------------

class WebsocketCmd {
public:
    virtual ~WebsocketCmd() = default;

    std::optional<int> cmdId; // absent until the command is registered
    WsCmdType type;

    // "cmdId", "type", then the keys of the subclasses.
    virtual Json toJson() const;
    virtual std::shared_ptr<WebsocketCmd> clone() const = 0;

protected:
    explicit WebsocketCmd(WsCmdType type)
        : type(type)
    {
    }
    WebsocketCmd(const WebsocketCmd&) = default;
    WebsocketCmd& operator=(const WebsocketCmd&) = default;
};

// Authenticates the connection; travels in the first frame of every connection.
class AuthCmd : public WebsocketCmd {
public:
    explicit AuthCmd(QString token)
        : WebsocketCmd(WsCmdType::AUTH)
        , token(std::move(token))
    {
        cmdId = 0;
    }

    QString token;

    Json toJson() const override;
    std::shared_ptr<WebsocketCmd> clone() const override { return std::make_shared<AuthCmd>(*this); }
};

class TelemetryPluginCmd : public WebsocketCmd {
public:
    QString keys; // the key names joined by ","

    Json toJson() const override;

protected:
    TelemetryPluginCmd(WsCmdType type, QString keys)
        : WebsocketCmd(type)
        , keys(std::move(keys))
    {
    }
};

class SubscriptionCmd : public TelemetryPluginCmd {
public:
    EntityType entityType;
    QString entityId; // the entity's UUID
    std::optional<AttributeScope> scope;
    bool unsubscribe = false;

    Json toJson() const override;

protected:
    SubscriptionCmd(
        WsCmdType type, QString keys, EntityType entityType, QString entityId, std::optional<AttributeScope> scope)
        : TelemetryPluginCmd(type, std::move(keys))
        , entityType(entityType)
        , entityId(std::move(entityId))
        , scope(scope)
    {
    }
};

class AttributesSubscriptionCmd : public SubscriptionCmd {
public:
    AttributesSubscriptionCmd(EntityType entityType, QString entityId, QString keys, AttributeScope scope)
        : SubscriptionCmd(WsCmdType::ATTRIBUTES, std::move(keys), entityType, std::move(entityId), scope)
    {
    }

    std::shared_ptr<WebsocketCmd> clone() const override { return std::make_shared<AttributesSubscriptionCmd>(*this); }
};

// The latest time-series values of an entity, and every new one.
class TimeseriesSubscriptionCmd : public SubscriptionCmd {
public:
    TimeseriesSubscriptionCmd(EntityType entityType, QString entityId, QString keys)
        : SubscriptionCmd(WsCmdType::TIMESERIES, std::move(keys), entityType, std::move(entityId), std::nullopt)
    {
    }

    int interval = 1000;
    Aggregation agg = Aggregation::NONE;

    Json toJson() const override; // adds "interval" and "agg"
    std::shared_ptr<WebsocketCmd> clone() const override { return std::make_shared<TimeseriesSubscriptionCmd>(*this); }
};

// One frame: {"cmds": [...], "authCmd": {...}} ("authCmd" only when present).
struct TelemetryPluginCmdsWrapper {
    std::vector<std::shared_ptr<const WebsocketCmd>> cmds;
    std::optional<AuthCmd> authCmd;

    bool hasCommands() const { return !cmds.empty(); }
    // Replaces any earlier auth command.
    void setAuth(AuthCmd auth) { authCmd = std::move(auth); }
    // A frame with the auth command (moved out of this one) and the first `max` commands.
    TelemetryPluginCmdsWrapper popCmds(std::size_t max);
    Json toJson() const;
};

// --- incoming ---------------------------------------------------------------

enum class CmdUpdateType { ENTITY_DATA, ALARM_DATA, COUNT_DATA, NOTIFICATIONS_COUNT, NOTIFICATIONS };

template <> struct EnumTexts<CmdUpdateType> {
    static constexpr const char* name = "CmdUpdateType";
    static constexpr std::array<const char*, 5> texts
        = {"ENTITY_DATA", "ALARM_DATA", "COUNT_DATA", "NOTIFICATIONS_COUNT", "NOTIFICATIONS"};
};

CmdUpdateType cmdUpdateTypeFromString(const QString& text);

struct SubscriptionDataHolder {
    std::map<QString, std::vector<TsValue>> data;

    bool operator==(const SubscriptionDataHolder&) const = default;
};

// New values of a subscription: key to [ts, value] pairs.
struct SubscriptionUpdate : SubscriptionDataHolder {
    int subscriptionId = 0;
    std::optional<int> errorCode;
    std::optional<QString> errorMsg;

    bool operator==(const SubscriptionUpdate&) const = default;
    QString toString() const;
};

struct CmdUpdate {
    int cmdId = 0;
    std::optional<int> errorCode;
    std::optional<QString> errorMsg;

    bool operator==(const CmdUpdate&) const = default;
};

template <typename T> struct DataUpdate : CmdUpdate {
    std::optional<PageData<T>> data;
    std::optional<std::vector<T>> update;

    bool operator==(const DataUpdate&) const = default;
    QString toString() const;
};

struct EntityDataUpdate : DataUpdate<EntityData> {
    bool operator==(const EntityDataUpdate&) const = default;
};

struct AlarmDataUpdate : DataUpdate<AlarmData> {
    bool operator==(const AlarmDataUpdate&) const = default;
};

struct EntityCountUpdate : CmdUpdate {
    std::int64_t count = 0;

    bool operator==(const EntityCountUpdate&) const = default;
    QString toString() const;
};

struct NotificationCountUpdate : CmdUpdate {
    std::int64_t totalUnreadCount = 0;

    bool operator==(const NotificationCountUpdate&) const = default;
    QString toString() const;
};

struct NotificationsUpdate : NotificationCountUpdate {
    std::optional<PushNotification> update;
    std::optional<std::vector<PushNotification>> notifications;

    bool operator==(const NotificationsUpdate&) const = default;
    QString toString() const;
};

using WebsocketDataMsg = std::variant<SubscriptionUpdate, EntityDataUpdate, AlarmDataUpdate, EntityCountUpdate,
    NotificationCountUpdate, NotificationsUpdate>;

// The acknowledgement of the auth command: a JSON object whose "cmdId" is 0 and whose
// "success" is true.
bool isAuthAckMessage(const QString& text);
// Reads one frame; throws JsonReadError ("Unexpected type of websocket data" for a
// frame with neither "cmdUpdateType" nor "subscriptionId").
WebsocketDataMsg parseWebsocketDataMessage(const QString& text);

} // namespace brenmor_client
