#pragma once

#include "core/input_limits.h"
#include "platform/telemetry_ws_messages.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ClientWebSocket;
class QTimer;

namespace brenmor_client {

class TelemetryWebsocketService;
class ThingsboardClient;

// The update channels of a subscriber other than its data stream.
enum class TelemetryChannel { entityData, alarmData, entityCount, notificationCount, notifications };

// One subscription of the telemetry socket: its commands and the channels on which it
// hands out what the platform sends. Users listen to `dataStream` (and its error
// events, `dataStreamError`) and `reconnectStream`; unsubscribe() closes every channel.
class TelemetrySubscriber : public QObject, public std::enable_shared_from_this<TelemetrySubscriber> {
    Q_OBJECT
public:
    TelemetrySubscriber(TelemetryWebsocketService& service, std::vector<std::shared_ptr<WebsocketCmd>> commands);

    // One subscription of an entity's keys: "LATEST_TELEMETRY" gives a time-series
    // command, an attribute scope name ("SERVER_SCOPE", ...) an attribute command; any
    // other scope text throws JsonReadError. The subscriber is not yet registered: call
    // subscribe().
    static std::shared_ptr<TelemetrySubscriber> createEntityAttributesSubscription(
        const QString& scope, const EntityId& entityId, const QStringList& keys, TelemetryWebsocketService& service);

    // Registers the commands (opening the connection when needed).
    void subscribe();
    // Sends the unsubscribe form of the commands, then closes every channel.
    void unsubscribe();

    const std::vector<std::shared_ptr<WebsocketCmd>>& commands() const { return m_commands; }
    bool isClosed() const { return m_closed; }

    // Called by the service.
    // Every subscribed key is in the update handed on; keys without new values map to
    // an empty list.
    void onData(SubscriptionUpdate update);
    void onCmdUpdate(const WebsocketDataMsg& update);
    // An error event on the six update channels (not on reconnectStream).
    void onConnectionError(const QString& error);
    void onReconnected();

signals:
    void dataStream(const brenmor_client::SubscriptionUpdate& update);
    void dataStreamError(const QString& error);
    void reconnectStream();
    void entityDataStream(const brenmor_client::EntityDataUpdate& update);
    void alarmDataStream(const brenmor_client::AlarmDataUpdate& update);
    void entityCountStream(const brenmor_client::EntityCountUpdate& update);
    void notificationCountStream(const brenmor_client::NotificationCountUpdate& update);
    void notificationsStream(const brenmor_client::NotificationsUpdate& update);
    // The error event of the five other update channels.
    void updateStreamError(brenmor_client::TelemetryChannel channel, const QString& error);
    // All channels are closed; nothing more comes.
    void streamsClosed();

private:
    QPointer<TelemetryWebsocketService> m_service;
    std::vector<std::shared_ptr<WebsocketCmd>> m_commands;
    std::optional<NotificationsUpdate> m_latestNotifications;
    bool m_closed = false;
};

struct TelemetryTimings {
    std::chrono::milliseconds reconnectDelay {2000};
    std::chrono::milliseconds idleClose {90000};
};

// The platform's telemetry WebSocket ("/api/ws", "wss" for an "https" platform): one
// connection for every subscription. It opens when the first commands wait,
// authenticates with the access token in the first frame of every connection, sends at
// most 10 commands a frame, comes back 2 s after every loss with all live subscriptions
// registered anew (ids restart at 1), and closes 90 s after the last subscriber left.
// Subscribers learn of a connection loss once per loss (an error event), and of every
// re-established connection (reconnectStream). A message larger than
// inputlimits::kPlatformSocketMessageBytes, or more messages waiting to be decoded than
// kInboxMessages (kInboxBytes), close the connection, which then comes back as after
// any loss. Diagnostics go to the console; no token
// is ever printed.
class TelemetryWebsocketService : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxCommandsPerFrame = 10;

    explicit TelemetryWebsocketService(ThingsboardClient& client, QObject* parent = nullptr);
    ~TelemetryWebsocketService() override;

    void subscribe(const std::shared_ptr<TelemetrySubscriber>& subscriber);
    // Ignored while the service is inactive.
    void unsubscribe(const std::shared_ptr<TelemetrySubscriber>& subscriber);
    // Forgets every registration and unsent command; with closeSocket the service also
    // becomes inactive and closes its connection (subscribers are not told).
    void reset(bool closeSocket);

    const QUrl& telemetryUri() const { return m_telemetryUri; }
    bool isActive() const { return m_active; }
    bool isOpen() const { return m_open; }
    int subscriberCount() const { return m_subscriberCount; }

    const TelemetryTimings& timings() const { return m_timings; }
    void setTimings(TelemetryTimings timings) { m_timings = timings; }

private:
    int nextCmdId() { return ++m_cmdIdCounter; }
    void publishCommands();
    void tryOpenSocket();
    QCoro::Task<> refreshAndOpen(quint64 closeGeneration);
    void openSocket(const QString& token);
    void onOpen(ClientWebSocket* socket, const QString& token);
    void enqueueMessage(std::optional<QString> text);
    void overflowInbox();
    QCoro::Task<> drainMessages();
    QCoro::Task<> handleMessage(std::optional<QString> text);
    void dispatch(const WebsocketDataMsg& message);
    void onWsError(int code, const std::optional<QString>& reason);
    void onError(const std::optional<QString>& error);
    void onClose(ClientWebSocket* socket);
    void notifyConnectionError(const QString& error);
    void checkToClose();
    void closeSocket();
    void dropSocket(ClientWebSocket* socket);
    std::vector<std::shared_ptr<TelemetrySubscriber>> distinctSubscribers() const;

    ThingsboardClient& m_client;
    QUrl m_telemetryUri;
    TelemetryTimings m_timings;
    ClientWebSocket* m_socket = nullptr; // the current connection's outgoing side
    bool m_active = false;
    bool m_opening = false;
    bool m_open = false;
    bool m_reconnectPending = false;
    bool m_errorNotified = false;
    QTimer* m_closeTimer;
    QTimer* m_reconnectTimer;
    int m_cmdIdCounter = 0;
    int m_subscriberCount = 0;
    std::map<int, std::shared_ptr<TelemetrySubscriber>> m_subscribersByCmdId;
    std::vector<std::shared_ptr<TelemetrySubscriber>> m_subscribersToRestore; // insertion-ordered, distinct
    TelemetryPluginCmdsWrapper m_pending;
    // Raised by every close, so that an open step still waiting for a token renewal
    // does not connect for a session that has ended.
    quint64 m_closeGeneration = 0;
    // Messages waiting to be decoded, at most inputlimits::kInboxMessages and
    // kInboxBytes (as UTF-16) in all. Nothing: a message that is not text.
    std::deque<std::optional<QString>> m_inbox;
    std::int64_t m_inboxBytes = 0;
    bool m_draining = false;
};

} // namespace brenmor_client
