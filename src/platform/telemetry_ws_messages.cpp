/*
 * Turns outgoing telemetry commands into JSON frames and incoming frame texts into typed updates.
 * Each command's toJson() takes its base class's object and adds its own keys, and the wrapper
 * puts a batch of commands and the auth command into one frame. Incoming text is parsed within a
 * limit, sorted by "cmdUpdateType" and read field by field, so a frame of the wrong shape throws
 * instead of giving a half-filled update.
 */
#include "platform/telemetry_ws_messages.h"

#include "core/input_limits.h"
#include "platform/platform_record_json.h"

namespace brenmor_client {

using namespace detail;

namespace {

std::optional<int> readSmallInt(const JsonObjectReader& r, const char* key)
{
    return r.integer<int>(key, RealToInt::Reject);
}

// Only "cmdId" is required, as it is what links an update to its subscriber; the two error fields
// stay empty when absent.
void readCmdFields(const JsonObjectReader& r, CmdUpdate& update)
{
    update.cmdId = r.requireInteger<int>("cmdId", RealToInt::Reject);
    update.errorCode = readSmallInt(r, "errorCode");
    update.errorMsg = r.string("errorMsg");
}

// Reads "data" (a page) and "update" (a list) independently: a frame may carry either, both or
// neither, and an absent one leaves its optional empty.
template <typename T> void readDataUpdate(const JsonObjectReader& r, DataUpdate<T>& out, T (*readItem)(const Json&))
{
    if (const Json* data = r.object("data")) {
        out.data = PageData<T>::fromJson(*data, [readItem](const Json& item) { return readItem(item); });
    }
    if (const Json* list = r.array("update")) {
        std::vector<T> items;
        std::size_t i = 0;
        for (const Json& item : *list) {
            if (!item.is_object()) {
                // The index goes into the path, so a number as third item is reported at
                // "update[2]".
                throw JsonReadError(r.pathOf("update") + "[" + std::to_string(i) + "]", "expected an object");
            }
            items.push_back(readItem(item));
            ++i;
        }
        // Set only when the key was there: "update": [] gives an empty vector, not an empty
        // optional.
        out.update = std::move(items);
    }
    readCmdFields(r, out);
}

EntityData readEntityData(const Json& item)
{
    return EntityData::fromJson(item);
}

AlarmData readAlarmData(const Json& item)
{
    return AlarmData::fromJson(item);
}

// Without "data" the map stays empty, which is how a frame that carries only an error is read.
SubscriptionUpdate readSubscriptionUpdate(const JsonObjectReader& r)
{
    SubscriptionUpdate u;
    u.subscriptionId = r.requireInteger<int>("subscriptionId", RealToInt::Reject);
    u.errorCode = readSmallInt(r, "errorCode");
    u.errorMsg = r.string("errorMsg");
    if (const Json* data = r.object("data")) {
        for (auto it = data->begin(); it != data->end(); ++it) {
            const std::string path = r.pathOf("data") + "." + it.key();
            if (!it->is_array()) {
                throw JsonReadError(path, "expected a list of [ts, value]");
            }
            std::vector<TsValue> values;
            for (const Json& pair : *it) {
                // Pairs are read with the path of their key, so an error names the key but not the
                // position in its list.
                values.push_back(TsValue::fromJsonList(pair, path));
            }
            u.data[QString::fromStdString(it.key())] = std::move(values);
        }
    }
    return u;
}

} // namespace

Json WebsocketCmd::toJson() const
{
    Json out = Json::object();
    // A command that is not registered yet still writes the key, as null.
    out["cmdId"] = cmdId ? Json(*cmdId) : Json(nullptr);
    out["type"] = toShortString(type).toStdString();
    return out;
}

Json AuthCmd::toJson() const
{
    Json out = WebsocketCmd::toJson();
    out["token"] = token.toStdString();
    return out;
}

Json TelemetryPluginCmd::toJson() const
{
    Json out = WebsocketCmd::toJson();
    out["keys"] = keys.toStdString();
    return out;
}

Json SubscriptionCmd::toJson() const
{
    Json out = TelemetryPluginCmd::toJson();
    out["entityType"] = toShortString(entityType).toStdString();
    out["entityId"] = entityId.toStdString();
    // Time-series commands pass no scope, so the key appears only for attribute commands.
    if (scope) {
        out["scope"] = toShortString(*scope).toStdString();
    }
    // Written in both directions: the same command with the flag set to true ends the
    // subscription.
    out["unsubscribe"] = unsubscribe;
    return out;
}

Json TimeseriesSubscriptionCmd::toJson() const
{
    Json out = SubscriptionCmd::toJson();
    out["interval"] = interval;
    out["agg"] = toShortString(agg).toStdString();
    return out;
}

// With 23 commands waiting and a max of 10, successive calls give 10, 10 and 3 commands, in order,
// and only the first frame carries the auth command. With nothing waiting the frame is empty.
TelemetryPluginCmdsWrapper TelemetryPluginCmdsWrapper::popCmds(std::size_t max)
{
    TelemetryPluginCmdsWrapper frame;
    if (authCmd) {
        frame.authCmd = std::move(authCmd);
        // A moved-from optional still holds a value; without the reset the next frame would carry
        // an auth command again.
        authCmd.reset();
    }
    // Keeps the end iterator inside the vector when fewer than max commands wait.
    const std::size_t n = std::min(max, cmds.size());
    frame.cmds.assign(cmds.begin(), cmds.begin() + static_cast<std::ptrdiff_t>(n));
    cmds.erase(cmds.begin(), cmds.begin() + static_cast<std::ptrdiff_t>(n));
    return frame;
}

Json TelemetryPluginCmdsWrapper::toJson() const
{
    Json out = Json::object();
    Json list = Json::array();
    for (const auto& cmd : cmds) {
        list.push_back(cmd->toJson());
    }
    // Present even when the list is empty, as in a frame that only authenticates.
    out["cmds"] = std::move(list);
    if (authCmd) {
        out["authCmd"] = authCmd->toJson();
    }
    return out;
}

CmdUpdateType cmdUpdateTypeFromString(const QString& text)
{
    return requireEnumFromText<CmdUpdateType>(text, "CmdUpdateType");
}

QString SubscriptionUpdate::toString() const
{
    QStringList entries;
    for (const auto& [key, values] : data) {
        entries << key + QStringLiteral(": ") + textForm(values);
    }
    return TextForm(QStringLiteral("SubscriptionUpdate"))
        .field("subscriptionId", subscriptionId)
        .field("data", QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}'))
        .field("errorCode", errorCode)
        .field("errorMsg", errorMsg)
        .str();
}

template <typename T> QString DataUpdate<T>::toString() const
{
    return TextForm(QStringLiteral("DataUpdate")).field("data", data).field("update", update).str();
}

// The template's body is in this source file, so each item type used elsewhere needs an
// instantiation here, or linking fails.
template struct DataUpdate<EntityData>;
template struct DataUpdate<AlarmData>;

QString EntityCountUpdate::toString() const
{
    return TextForm(QStringLiteral("EntityCountUpdate")).field("count", count).str();
}

QString NotificationCountUpdate::toString() const
{
    return TextForm(QStringLiteral("NotificationCountUpdate")).field("totalUnreadCount", totalUnreadCount).str();
}

QString NotificationsUpdate::toString() const
{
    return TextForm(QStringLiteral("NotificationsUpdate"))
        .field("totalUnreadCount", totalUnreadCount)
        .field("update", update)
        .field("notifications", notifications)
        .str();
}

// Text that does not parse gives false instead of an exception, so the check can be tried on a
// frame of another kind.
bool isAuthAckMessage(const QString& text)
{
    Json value;
    try {
        value = parseJsonWithin(text, inputlimits::kPlatformReplyValues);
    } catch (const JsonReadError&) {
        return false;
    }
    if (!value.is_object()) {
        return false;
    }
    const auto cmdId = value.find("cmdId");
    const auto success = value.find("success");
    // The order matters: each iterator is compared with end() before it is dereferenced, and the
    // type is checked before get<bool>(), which throws on other types. A "cmdId" of "0" or 0.0
    // does not match.
    return cmdId != value.end() && cmdId->is_number_integer() && *cmdId == 0 && success != value.end()
        && success->is_boolean() && success->get<bool>();
}

WebsocketDataMsg parseWebsocketDataMessage(const QString& text)
{
    const Json json = parseJsonWithin(text, inputlimits::kPlatformReplyValues);
    const JsonObjectReader r(json, "WebsocketDataMsg");
    const std::optional<QString> kind = r.string("cmdUpdateType");
    // "cmdUpdateType" decides first; "subscriptionId" is looked at only when it is absent.
    if (!kind) {
        if (!r.has("subscriptionId")) {
            throw JsonReadError(r.path(), "Unexpected type of websocket data");
        }
        return readSubscriptionUpdate(r);
    }
    switch (requireEnumFromText<CmdUpdateType>(*kind, r.pathOf("cmdUpdateType"))) {
    case CmdUpdateType::ENTITY_DATA: {
        EntityDataUpdate u;
        readDataUpdate<EntityData>(r, u, &readEntityData);
        return u;
    }
    case CmdUpdateType::ALARM_DATA: {
        // The two counts are read only as a check and their values dropped, since AlarmDataUpdate
        // has no field for them.
        r.integer<std::int64_t>("allowedEntities", RealToInt::Reject);
        r.integer<std::int64_t>("totalEntities", RealToInt::Reject);
        AlarmDataUpdate u;
        readDataUpdate<AlarmData>(r, u, &readAlarmData);
        return u;
    }
    case CmdUpdateType::COUNT_DATA: {
        EntityCountUpdate u;
        u.count = r.requireInteger<std::int64_t>("count", RealToInt::Reject);
        readCmdFields(r, u);
        return u;
    }
    case CmdUpdateType::NOTIFICATIONS_COUNT: {
        NotificationCountUpdate u;
        u.totalUnreadCount = r.requireInteger<std::int64_t>("totalUnreadCount", RealToInt::Reject);
        readCmdFields(r, u);
        return u;
    }
    case CmdUpdateType::NOTIFICATIONS: {
        NotificationsUpdate u;
        // Here "update" is a single object, unlike the list of the same name in entity and alarm
        // data.
        if (const Json* one = r.object("update")) {
            u.update = PushNotification::fromJson(*one, r.pathOf("update"));
        }
        if (const Json* list = r.array("notifications")) {
            std::vector<PushNotification> all;
            for (const Json& item : *list) {
                all.push_back(PushNotification::fromJson(item, r.pathOf("notifications")));
            }
            u.notifications = std::move(all);
        }
        u.totalUnreadCount = r.requireInteger<std::int64_t>("totalUnreadCount", RealToInt::Reject);
        readCmdFields(r, u);
        return u;
    }
    }
    // Every present enumerator returns above; this catches one added to the enum without a case.
    throw JsonReadError(r.pathOf("cmdUpdateType"), "unknown update type");
}

} // namespace brenmor_client
