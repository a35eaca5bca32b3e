/*
 * Shares one WebSocket connection among many subscribers. Subscribing gives each command an id and
 * queues it; the queue is sent as soon as the connection is open, and a missing connection is
 * opened on demand, after a token refresh if needed. Incoming messages wait in a bounded inbox,
 * are decoded one at a time and reach the subscriber registered under the id they carry. When an
 * active connection is lost, the subscribers are set aside, a timer starts a new attempt, and
 * onOpen registers them again under new ids. Signals sent on the way can run code that
 * unsubscribes or destroys the service, hence the guards around them.
 */
#include "platform/telemetry_websocket_service.h"

#include "core/client_web_socket.h"
#include "core/input_limits.h"
#include "platform/console.h"
#include "platform/thingsboard_client.h"
#include "platform/value_helpers.h"

#include <QTimer>

#include <algorithm>

namespace brenmor_client {

namespace {

const QString kLatestTelemetry = QStringLiteral("LATEST_TELEMETRY");

QUrl telemetryUriFor(const QString& baseUrl)
{
    // An https base gives wss, any other scheme ws. Host and port are kept, while a path in the
    // base address is replaced.
    QUrl uri(baseUrl);
    uri.setScheme(uri.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? QStringLiteral("wss")
                                                                                         : QStringLiteral("ws"));
    uri.setPath(QStringLiteral("/api/ws"));
    return uri;
}

// The result points into the message and is valid only as long as that message lives.
const CmdUpdate* cmdFields(const WebsocketDataMsg& message)
{
    return std::visit(
        [](const auto& update) -> const CmdUpdate* {
            if constexpr (std::is_base_of_v<CmdUpdate, std::decay_t<decltype(update)>>) {
                return &update;
            } else {
                return nullptr;
            }
        },
        message);
}

} // namespace

// --- subscriber ------------------------------------------------------------

TelemetrySubscriber::TelemetrySubscriber(
    TelemetryWebsocketService& service, std::vector<std::shared_ptr<WebsocketCmd>> commands)
    : m_service(&service)
    , m_commands(std::move(commands))
{
}

std::shared_ptr<TelemetrySubscriber> TelemetrySubscriber::createEntityAttributesSubscription(
    const QString& scope, const EntityId& entityId, const QStringList& keys, TelemetryWebsocketService& service)
{
    const QString joined = keys.join(QLatin1Char(','));
    std::shared_ptr<WebsocketCmd> command;
    // This scope is not an AttributeScope, so it has to be caught before attributeScopeFromString,
    // which would throw on it. The comparison is case-sensitive.
    if (scope == kLatestTelemetry) {
        command = std::make_shared<TimeseriesSubscriptionCmd>(entityId.entityType(), entityId.id(), joined);
    } else {
        command = std::make_shared<AttributesSubscriptionCmd>(
            entityId.entityType(), entityId.id(), joined, attributeScopeFromString(scope));
    }
    return std::make_shared<TelemetrySubscriber>(service, std::vector<std::shared_ptr<WebsocketCmd>> {command});
}

void TelemetrySubscriber::subscribe()
{
    // shared_from_this needs an object already owned by a shared_ptr, as the factory above makes
    // it; otherwise it throws std::bad_weak_ptr.
    if (m_service) {
        m_service->subscribe(shared_from_this());
    }
}

void TelemetrySubscriber::unsubscribe()
{
    // The service gives up its references during the call and a slot may release the caller's, so
    // this one keeps the object alive to the end of the method.
    const std::shared_ptr<TelemetrySubscriber> self = shared_from_this();
    if (m_service) {
        m_service->unsubscribe(self);
    }
    if (!m_closed) {
        // Set before the signal, so a slot that leads back here finds the subscriber closed and
        // streamsClosed is not sent twice.
        m_closed = true;
        emit streamsClosed();
    }
}

void TelemetrySubscriber::onData(SubscriptionUpdate update)
{
    if (m_closed) {
        return;
    }
    // Fills in the requested keys the update doesn't mention, so listeners find every key they
    // asked for. With keys "a,b" and an update holding only a, b is added with an empty entry;
    // try_emplace leaves a as it came. The split must use the same comma the factory joins with.
    for (const auto& command : m_commands) {
        if (command->cmdId != update.subscriptionId) {
            continue;
        }
        const auto* plugin = dynamic_cast<const TelemetryPluginCmd*>(command.get());
        if (plugin && !plugin->keys.isEmpty()) {
            for (const QString& key : plugin->keys.split(QLatin1Char(','))) {
                update.data.try_emplace(key);
            }
        }
        break;
    }
    emit dataStream(update);
}

void TelemetrySubscriber::onCmdUpdate(const WebsocketDataMsg& update)
{
    if (m_closed) {
        return;
    }
    if (const auto* u = std::get_if<EntityDataUpdate>(&update)) {
        emit entityDataStream(*u);
    } else if (const auto* u = std::get_if<AlarmDataUpdate>(&update)) {
        emit alarmDataStream(*u);
    } else if (const auto* u = std::get_if<EntityCountUpdate>(&update)) {
        emit entityCountStream(*u);
    } else if (const auto* u = std::get_if<NotificationCountUpdate>(&update)) {
        emit notificationCountStream(*u);
    } else if (const auto* u = std::get_if<NotificationsUpdate>(&update)) {
        NotificationsUpdate merged = *u;
        // A message with a single new notification is laid over the stored state: a stored list
        // [n2, n1] and a new n3 give [n3, n2, n1]. Without a stored state, or without such an
        // item, the message itself becomes the new state.
        if (m_latestNotifications && u->update) {
            merged = *m_latestNotifications;
            if (merged.notifications) {
                merged.notifications->insert(merged.notifications->begin(), *u->update);
            }
        }
        m_latestNotifications = merged;
        emit notificationsStream(merged);
        emit notificationCountStream(merged);
    }
}

void TelemetrySubscriber::onConnectionError(const QString& error)
{
    if (m_closed) {
        return;
    }
    emit dataStreamError(error);
    // Listeners may be attached to just one channel, so the error is repeated for each of them.
    for (TelemetryChannel channel : {TelemetryChannel::entityData, TelemetryChannel::alarmData,
             TelemetryChannel::entityCount, TelemetryChannel::notificationCount, TelemetryChannel::notifications}) {
        emit updateStreamError(channel, error);
    }
}

void TelemetrySubscriber::onReconnected()
{
    if (!m_closed) {
        emit reconnectStream();
    }
}

// --- service ---------------------------------------------------------------

TelemetryWebsocketService::TelemetryWebsocketService(ThingsboardClient& client, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_telemetryUri(telemetryUriFor(client.baseUrl()))
    , m_closeTimer(new QTimer(this))
    , m_reconnectTimer(new QTimer(this))
{
    // Both timers fire once per start: one closes an idle connection, the other starts the next
    // connection attempt after a loss.
    m_closeTimer->setSingleShot(true);
    m_reconnectTimer->setSingleShot(true);
    m_reconnectTimer->setTimerType(Qt::PreciseTimer);
    connect(m_closeTimer, &QTimer::timeout, this, &TelemetryWebsocketService::closeSocket);
    connect(m_reconnectTimer, &QTimer::timeout, this, &TelemetryWebsocketService::tryOpenSocket);
}

TelemetryWebsocketService::~TelemetryWebsocketService()
{
    if (m_socket) {
        // Disconnected first, because deleting the socket may still emit signals, and their
        // handlers would run on a half-destroyed service. Left to QObject's child cleanup, the
        // socket would outlive the members those handlers use.
        m_socket->disconnect(this);
        delete m_socket;
    }
}

void TelemetryWebsocketService::subscribe(const std::shared_ptr<TelemetrySubscriber>& subscriber)
{
    // Marks the session as wanted; without it tryOpenSocket does nothing and onClose doesn't
    // reconnect.
    m_active = true;
    for (const auto& command : subscriber->commands()) {
        const int id = nextCmdId();
        // Registered before anything is sent, so the first reply already finds its subscriber. The
        // queue gets a clone, which later changes to the subscriber's own command, such as a new
        // id or the unsubscribe flag, don't touch.
        m_subscribersByCmdId[id] = subscriber;
        command->cmdId = id;
        m_pending.cmds.push_back(command->clone());
    }
    ++m_subscriberCount;
    publishCommands();
}

void TelemetryWebsocketService::unsubscribe(const std::shared_ptr<TelemetrySubscriber>& subscriber)
{
    if (!m_active) {
        return;
    }
    for (const auto& command : subscriber->commands()) {
        // Only an id this subscriber holds is withdrawn: after a reset the id may belong
        // to someone else's subscription.
        const auto registered
            = command->cmdId ? m_subscribersByCmdId.find(*command->cmdId) : m_subscribersByCmdId.end();
        if (registered == m_subscribersByCmdId.end() || registered->second != subscriber) {
            continue;
        }
        if (auto* subscription = dynamic_cast<SubscriptionCmd*>(command.get())) {
            subscription->unsubscribe = true;
            m_pending.cmds.push_back(subscription->clone());
        }
        // Ends delivery at once: dispatch finds no subscriber for updates that still arrive under
        // this id.
        m_subscribersByCmdId.erase(registered);
    }
    // A subscriber waiting for the reconnection must leave this list too, or onOpen would
    // subscribe it again.
    m_subscribersToRestore.erase(std::remove(m_subscribersToRestore.begin(), m_subscribersToRestore.end(), subscriber),
        m_subscribersToRestore.end());
    --m_subscriberCount;
    publishCommands();
}

// Forgets ids, registrations and queued commands, since they belong to one connection. onClose
// passes false to keep the subscribers it has just set aside for the reconnection; true ends the
// session altogether.
void TelemetryWebsocketService::reset(bool closeSocket)
{
    m_closeTimer->stop();
    m_cmdIdCounter = 0;
    m_subscribersByCmdId.clear();
    m_subscriberCount = 0;
    m_pending.cmds.clear();
    if (closeSocket) {
        // Subscriptions waiting for a reconnection are forgotten too: they belong to the
        // session that ended.
        m_subscribersToRestore.clear();
        m_reconnectPending = false;
        m_reconnectTimer->stop();
        this->closeSocket();
    }
}

void TelemetryWebsocketService::publishCommands()
{
    // Sends the queue in frames of limited size. While the connection isn't open the loop is
    // skipped, the commands stay queued, and tryOpenSocket below sees to a connection.
    while (m_open && m_pending.hasCommands()) {
        TelemetryPluginCmdsWrapper frame = m_pending.popCmds(kMaxCommandsPerFrame);
        QString text;
        try {
            text = QString::fromStdString(dumpJson(frame.toJson()));
        } catch (const std::exception& e) {
            consoleLine(QStringLiteral("Failed to prepare publish commands: ") + QString::fromUtf8(e.what()));
            // Leaves the commands still queued for the next call.
            break;
        }
        if (m_socket) {
            m_socket->sendTextMessage(text);
        }
        checkToClose();
    }
    tryOpenSocket();
}

void TelemetryWebsocketService::tryOpenSocket()
{
    if (!m_active) {
        return;
    }
    // m_opening covers the token refresh as well as the socket's handshake, so calls made during
    // either don't start a second attempt.
    if (!m_open && !m_opening) {
        m_opening = true;
        const std::optional<QString>& token = m_client.jwtToken();
        if (token && m_client.isJwtTokenValid()) {
            openSocket(*token);
        } else {
            refreshAndOpen(m_closeGeneration);
        }
    }
    m_closeTimer->stop();
}

// Renews the token, then connects. While the refresh runs there is no new socket for closeSocket
// to abort; it raises m_closeGeneration instead, and the number taken at the start shows after the
// wait that the session was closed.
QCoro::Task<> TelemetryWebsocketService::refreshAndOpen(quint64 closeGeneration)
{
    QPointer<TelemetryWebsocketService> self(this);
    bool failed = false;
    try {
        co_await m_client.refreshJwtToken();
    } catch (...) {
        failed = true;
    }
    // The service may have been destroyed during the wait, so no member is touched before this
    // check.
    if (!self) {
        co_return;
    }
    const std::optional<QString> token = m_client.jwtToken();
    // Without a usable token a retry would be pointless: the attempt ends and the client is logged
    // out.
    if (failed || !token) {
        m_opening = false;
        co_await m_client.logout();
        co_return;
    }
    if (closeGeneration != m_closeGeneration) {
        m_opening = false; // closed meanwhile: no connection for an ended session
        co_return;
    }
    openSocket(*token);
}

void TelemetryWebsocketService::openSocket(const QString& token)
{
    // An unusable address takes the same path as a failed connection, so subscribers are told and
    // a retry is scheduled.
    if (!m_telemetryUri.isValid() || m_telemetryUri.host().isEmpty()) {
        onError(QStringLiteral("Invalid telemetry address"));
        onClose(nullptr);
        return;
    }
    auto* socket = new ClientWebSocket(this);
    // A larger message closes the connection (code 1009), which then comes back as after
    // any loss.
    socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(inputlimits::kPlatformSocketMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(inputlimits::kPlatformSocketMessageBytes));
    m_socket = socket;
    // Shared by the handlers below so that onClose runs once per socket. A refused connection
    // reports an error before it ever opened: the error handler calls onClose, sets ended, and a
    // later disconnected is ignored. A loss after opening also reports an error, but there onClose
    // is left to disconnected.
    auto opened = std::make_shared<bool>(false);
    auto ended = std::make_shared<bool>(false);
    connect(socket, &ClientWebSocket::connected, this, [this, socket, token, opened] {
        *opened = true;
        onOpen(socket, token);
    });
    connect(socket, &ClientWebSocket::textMessageReceived, this, [this](const QString& text) { enqueueMessage(text); });
    // Queued as an empty entry, so that handleMessage reports it in its turn among the text
    // messages.
    connect(socket, &ClientWebSocket::binaryMessageReceived, this,
        [this](const QByteArray&) { enqueueMessage(std::nullopt); });
    connect(socket, &ClientWebSocket::errorOccurred, this, [this, socket, opened, ended](QAbstractSocket::SocketError) {
        if (*ended) {
            return;
        }
        onError(socket->errorString());
        if (!*opened) {
            *ended = true;
            onClose(socket);
        }
    });
    connect(socket, &ClientWebSocket::disconnected, this, [this, socket, ended] {
        if (!*ended) {
            *ended = true;
            onClose(socket);
        }
    });
    socket->open(m_telemetryUri);
}

void TelemetryWebsocketService::onOpen(ClientWebSocket* socket, const QString& token)
{
    // A late signal from a socket that is no longer the current one must not mark the service as
    // open.
    if (socket != m_socket) {
        return;
    }
    m_opening = false;
    m_open = true;
    // From here on a new loss is reported to the subscribers again.
    m_errorNotified = false;
    // Set before the first publish on this connection, so the authentication is there when the
    // first frame is built.
    m_pending.setAuth(AuthCmd(token));
    m_reconnectTimer->stop();
    if (m_reconnectPending) {
        m_reconnectPending = false;
        QPointer<TelemetryWebsocketService> self(this);
        // onReconnected runs slots that may unsubscribe others, which changes this list, or
        // destroy the service. Each round therefore takes the front element instead of holding an
        // iterator, and checks again that the service lives and the subscriber is still open.
        // subscribe then assigns new ids and sends.
        while (self && !m_subscribersToRestore.empty()) {
            const std::shared_ptr<TelemetrySubscriber> subscriber = m_subscribersToRestore.front();
            m_subscribersToRestore.erase(m_subscribersToRestore.begin());
            subscriber->onReconnected();
            if (self && !subscriber->isClosed()) {
                subscribe(subscriber);
            }
        }
    } else {
        publishCommands();
    }
}

void TelemetryWebsocketService::enqueueMessage(std::optional<QString> text)
{
    // Counts the memory of the text, two bytes per QChar: 1000 characters count as 2000. A binary
    // message adds no bytes but still takes one of the places in the inbox.
    const std::int64_t bytes = text ? text->size() * static_cast<std::int64_t>(sizeof(QChar)) : 0;
    if (m_inbox.size() >= static_cast<std::size_t>(inputlimits::kInboxMessages)
        || m_inboxBytes + bytes > inputlimits::kInboxBytes) {
        overflowInbox();
        return;
    }
    m_inboxBytes += bytes;
    m_inbox.push_back(std::move(text));
    // One drain loop runs at a time. A message that arrives while it waits is just queued, and the
    // running loop picks it up.
    if (!m_draining) {
        drainMessages();
    }
}

void TelemetryWebsocketService::overflowInbox()
{
    // The platform sends faster than the messages are decoded: rather than hold ever
    // more, the connection is given up; it comes back with every subscription
    // registered anew, and the platform then sends the current values again.
    consoleLine(QStringLiteral("WebSocket messages arrive faster than they are processed (more than %1 waiting): "
                               "reconnecting")
                    .arg(inputlimits::kInboxMessages));
    m_inbox.clear();
    m_inboxBytes = 0;
    // Messages may still arrive while the connection closes, and they must not fill the inbox
    // again. The disconnected signal stays connected, because onClose starts the reconnection from
    // it.
    if (m_socket) {
        disconnect(m_socket, &ClientWebSocket::textMessageReceived, this, nullptr);
        disconnect(m_socket, &ClientWebSocket::binaryMessageReceived, this, nullptr);
        m_socket->close(ClientWebSocket::kCloseCodeTooMuchData, QStringLiteral("Too many messages waiting"));
    }
}

// Waits for each message to be finished before taking the next, so subscribers get updates in the
// order of arrival.
QCoro::Task<> TelemetryWebsocketService::drainMessages()
{
    QPointer<TelemetryWebsocketService> self(this);
    m_draining = true;
    while (self && !m_inbox.empty()) {
        std::optional<QString> text = std::move(m_inbox.front());
        m_inbox.pop_front();
        // Subtracted before the wait, while the text is still here to be measured. If
        // overflowInbox empties the inbox meanwhile, its zero stays correct and the loop simply
        // ends.
        m_inboxBytes -= text ? text->size() * static_cast<std::int64_t>(sizeof(QChar)) : 0;
        co_await handleMessage(std::move(text));
    }
    if (self) {
        m_draining = false;
    }
}

// Decodes and delivers one message. A failure, whether in decoding or in delivery, is caught and
// printed, so one bad message doesn't end the drain loop.
QCoro::Task<> TelemetryWebsocketService::handleMessage(std::optional<QString> text)
{
    QPointer<TelemetryWebsocketService> self(this);
    std::exception_ptr failure;
    try {
        if (!text) {
            throw std::runtime_error("the message is not text");
        }
        // The acknowledgement of the authentication carries no data for a subscriber and is not
        // dispatched.
        if (!isAuthAckMessage(*text)) {
            const WebsocketDataMsg message = co_await ThingsboardClient::compute(&parseWebsocketDataMessage, *text);
            if (self) {
                dispatch(message);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Decoding is awaited and dispatch runs slots; either may have seen the service destroyed.
    if (!self) {
        co_return;
    }
    if (failure) {
        consoleLine(QStringLiteral("Failed to process websocket message: ") + failureText(failure));
        consoleLine(QStringLiteral("Failed to process websocket message content: ")
            + text.value_or(QStringLiteral("<binary message>")));
    }
    checkToClose();
}

void TelemetryWebsocketService::dispatch(const WebsocketDataMsg& message)
{
    if (const auto* update = std::get_if<SubscriptionUpdate>(&message)) {
        // An error update is printed and also handed to the subscriber it names, which
        // tells its user (a page shows "Subscription failed: ...").
        if (update->errorCode && *update->errorCode != 0) {
            onWsError(*update->errorCode, update->errorMsg);
        }
        const auto it = m_subscribersByCmdId.find(update->subscriptionId);
        if (it != m_subscribersByCmdId.end()) {
            // A copy, because a slot may unsubscribe and erase the map entry while onData is still
            // running.
            const std::shared_ptr<TelemetrySubscriber> subscriber = it->second;
            subscriber->onData(*update);
        }
        return;
    }
    const CmdUpdate* fields = cmdFields(message);
    // Unlike a SubscriptionUpdate, an update with an error code is only printed here and not
    // handed on.
    if (fields->errorCode && *fields->errorCode != 0) {
        onWsError(*fields->errorCode, fields->errorMsg);
        return;
    }
    const auto it = m_subscribersByCmdId.find(fields->cmdId);
    if (it != m_subscribersByCmdId.end()) {
        const std::shared_ptr<TelemetrySubscriber> subscriber = it->second;
        subscriber->onCmdUpdate(message);
    }
}

void TelemetryWebsocketService::onWsError(int code, const std::optional<QString>& reason)
{
    // The reason sent along takes precedence; the bare code is printed when there is none.
    if (reason && !reason->isEmpty()) {
        consoleLine(*reason);
    } else {
        consoleLine(QStringLiteral("WebSocket Error: error code - %1.").arg(code));
    }
}

void TelemetryWebsocketService::onError(const std::optional<QString>& error)
{
    if (error) {
        consoleLine(QStringLiteral("WebSocket error event: ") + *error);
    }
    // During a connection attempt m_opening is still set here, so a subscriber that reacts by
    // subscribing just queues its commands and doesn't start a second attempt.
    notifyConnectionError(error.value_or(QStringLiteral("WebSocket connection error")));
    m_opening = false;
}

// The single end of a connection, whether it was lost, refused or closed on purpose; socket is
// null when none was created.
void TelemetryWebsocketService::onClose(ClientWebSocket* socket)
{
    if (socket) {
        const int code = static_cast<int>(socket->closeCode());
        // 1000 and 1001 are ordinary closes and 1006 stands for a connection that ended without a
        // close frame, so these print nothing; a 1009, for example, is printed.
        if (code > 1001 && code != 1006) {
            onWsError(code, socket->closeReason());
        }
    }
    notifyConnectionError(QStringLiteral("WebSocket connection closed"));
    m_opening = false;
    m_open = false;
    dropSocket(socket);
    // closeSocket clears m_active beforehand, so an intended close ends here without a
    // reconnection.
    if (!m_active) {
        return;
    }
    // Just the first loss fills the list, and it must do so before reset empties the map it is
    // read from. When a retry fails the list is still waiting; filling it again would lose those
    // subscribers, who are no longer in the map.
    if (!m_reconnectPending) {
        m_subscribersToRestore = distinctSubscribers();
        reset(false);
        m_reconnectPending = true;
    }
    // Started after each failed attempt too, so retries go on at the same interval while the
    // service is active.
    m_reconnectTimer->start(m_timings.reconnectDelay);
}

void TelemetryWebsocketService::notifyConnectionError(const QString& error)
{
    // A loss can raise both an error and a close, and retries can fail repeatedly; subscribers
    // hear of it once until onOpen clears the flag.
    if (!m_active || m_errorNotified) {
        return;
    }
    m_errorNotified = true;
    // Iterates over a copy, so a slot that unsubscribes doesn't disturb the loop.
    for (const auto& subscriber : distinctSubscribers()) {
        subscriber->onConnectionError(error);
    }
}

void TelemetryWebsocketService::checkToClose()
{
    // A running timer is left alone, so further messages don't push the close back.
    if (m_subscriberCount == 0 && m_open && !m_closeTimer->isActive()) {
        m_closeTimer->start(m_timings.idleClose);
    }
}

void TelemetryWebsocketService::closeSocket()
{
    // Must come before the socket is closed: abort may report the disconnection at once, and
    // onClose would then schedule a reconnection.
    m_active = false;
    ++m_closeGeneration;
    if (!m_socket) {
        return;
    }
    if (m_open) {
        m_socket->close(ClientWebSocket::kCloseCodeGoingAway);
    } else if (m_opening) {
        // A connection still being set up is given up.
        m_socket->abort();
    }
}

void TelemetryWebsocketService::dropSocket(ClientWebSocket* socket)
{
    if (!socket) {
        return;
    }
    if (socket == m_socket) {
        // Cleared only for the current socket, so that dropping an older one leaves its successor
        // in place.
        m_socket = nullptr;
    }
    socket->disconnect(this);
    // This runs inside a signal of the socket itself, so the deletion has to wait for the event
    // loop.
    socket->deleteLater();
}

// A subscriber with three commands appears three times in the map but once in the result. The
// copied pointers also keep the subscribers alive while the caller works through them.
std::vector<std::shared_ptr<TelemetrySubscriber>> TelemetryWebsocketService::distinctSubscribers() const
{
    std::vector<std::shared_ptr<TelemetrySubscriber>> out;
    for (const auto& [id, subscriber] : m_subscribersByCmdId) {
        if (std::find(out.begin(), out.end(), subscriber) == out.end()) {
            out.push_back(subscriber);
        }
    }
    return out;
}

} // namespace brenmor_client
