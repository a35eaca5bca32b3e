/*
 * Keeps at most one live channel to the device, either direct or through the platform, and decides
 * between them in a check that runs at start and on each heartbeat. The check asks for the
 * device's attributes over a route, passes them to the device state holder, and opens, keeps or
 * drops the channel by the outcome. m_channel, m_channelKind and the address given to the API
 * client are shared by the check, the connectivity and sign-in listeners and the channel's own
 * events, so code that has waited tests them again. Channel messages go out through m_messages,
 * and device status also goes to the device holder.
 */
#include "state/web_socket_bloc.h"

#include "core/async/call_scope.h"
#include "core/async/detached.h"
#include "core/async/waits.h"
#include "core/log.h"
#include "core/secret_mask.h"
#include "core/uncaught_error.h"
#include "device/device_call_error.h"
#include "device/direct_device_request.h"
#include "device/platform_websocket.h"
#include "device/tb_platform_links.h"
#include "device/wy_api_client.h"
#include "model/device_attributes.h"
#include "model/scale_converter.h"
#include "platform/entity_query.h"
#include "platform/entity_query_service.h"
#include "platform/http_pipeline.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "state/wy_device_bloc.h"
#include "storage/device_call_error_text.h"

#include <nlohmann/json.hpp>

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

using brenmor_client::TbClientService;

namespace {

// Gives null for a missing key and for a value that is no object, so lookups can be chained. The
// pointer leads into `object` and is valid only as long as that is; a key holding JSON null still
// gives a pointer.
const Json* member(const Json& object, const char* key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Both routes send this same request, so either reply can go through updateAttributes.
QByteArray getAttributeBody()
{
    return dumpJsonBytes(WyApiClient::envelope(QStringLiteral("getAttribute"), Json::object()));
}

} // namespace

WebSocketBloc::WebSocketBloc(WyDeviceBloc& device, QString ipAddress, int port, Links links, QObject* parent)
    : WebSocketBloc(device, std::move(ipAddress), port, links, Options(), parent)
{
}

WebSocketBloc::WebSocketBloc(
    WyDeviceBloc& device, QString ipAddress, int port, Links links, Options options, QObject* parent)
    : QObject(parent)
    , m_device(&device)
    , m_deviceId(device.state().deviceId)
    , m_repository(device.repository())
    , m_api(&links.api)
    , m_platform(links.platform)
    , m_connectivity(links.connectivity)
    , m_options(options)
    , m_ipAddress(std::move(ipAddress))
    , m_port(port)
{
    qRegisterMetaType<WebSocketState>();
    // Has to come last, because it begins the first check at once and that uses the members set
    // above.
    start();
}

WebSocketBloc::~WebSocketBloc()
{
    close();
}

void WebSocketBloc::start()
{
    if (m_connectivity) {
        m_connectivityListener
            = connect(m_connectivity, &ConnectivityWatcher::connectivityChanged, this, &WebSocketBloc::onConnectivity);
        // The listener is connected before the first reading is requested, so a change in between
        // is not missed; the reading gives way if a report has already arrived.
        m_calls.run([this] { readInitialConnectivity(); });
    }
    if (m_platform) {
        m_authListener = connect(
            m_platform, &TbClientService::authenticatedChanged, this, &WebSocketBloc::onAuthenticationChanged);
    }
    // Clears the direct address until checkDeviceOnce has confirmed the device id there.
    rebase(QString());
    // The first check runs now, without waiting for a full heartbeat interval.
    m_calls.run([this] { tick(); });
    m_heartbeat.setInterval(m_options.heartbeatInterval);
    connect(&m_heartbeat, &QTimer::timeout, this, &WebSocketBloc::onHeartbeat);
    m_heartbeat.start();
}

QString WebSocketBloc::directAddress() const
{
    return QStringLiteral("http://%1:%2").arg(m_ipAddress).arg(m_port);
}

// Does nothing once the manager is closed, so a late check cannot change the API client's address;
// close() therefore calls it before setting the flag.
void WebSocketBloc::rebase(const QString& address)
{
    if (!m_closed) {
        m_api->rebase(address);
    }
}

// The one place that assigns m_state. A repeated phase with the same text is dropped, while a
// second error with another text is published.
void WebSocketBloc::publishPhase(WebSocketPhase phase, std::optional<QString> error)
{
    if (m_closed) {
        return;
    }
    WebSocketState state {phase, std::move(error)};
    if (state == m_state) {
        return;
    }
    m_state = std::move(state);
    emit stateChanged(m_state);
}

// The channel is stored before it has connected, so the phase is tested too: while connecting, the
// answer is still disconnected.
WebsocketConnectStatus WebSocketBloc::getStatus() const
{
    if (m_state.phase == WebSocketPhase::connecting || !m_channel) {
        return WebsocketConnectStatus::disconnected;
    }
    return m_channelKind == ChannelKind::device ? WebsocketConnectStatus::device : WebsocketConnectStatus::platform;
}

// ---- connectivity and sign-in ----

QCoro::Task<> WebSocketBloc::readInitialConnectivity()
{
    QPointer<WebSocketBloc> self(this);
    QPointer<ConnectivityWatcher> watcher = m_connectivity;
    QCoro::Task<QList<ConnectivityKind>> check = watcher->checkConnectivity();
    const QList<ConnectivityKind> kinds = co_await std::move(check);
    if (!self || m_closed || m_lastConnectivity) {
        co_return; // a report came first
    }
    onConnectivity(kinds);
}

// Reacts to Wi-Fi coming or going and not to other changes. The first report only sets the
// starting point. Example: going from Wi-Fi alone to Wi-Fi plus another kind changes nothing, but
// losing Wi-Fi drops the channel.
void WebSocketBloc::onConnectivity(const QList<ConnectivityKind>& kinds)
{
    if (m_closed || m_lastConnectivity == kinds) {
        return;
    }
    m_lastConnectivity = kinds;
    const bool hasWifi = kinds.contains(ConnectivityKind::wifi);
    if (!m_hasWifi) {
        m_hasWifi = hasWifi;
        return;
    }
    if (*m_hasWifi == hasWifi) {
        return;
    }
    m_hasWifi = hasWifi;
    try {
        // The direct address was confirmed on the previous network, so it is cleared together with
        // the channel. The next check then starts without a channel and picks a route afresh.
        rebase(QString());
        cleanupConnections(true);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("清空websocket连接失败: ") + QString::fromUtf8(e.what()));
    }
}

void WebSocketBloc::onAuthenticationChanged()
{
    // The platform's telemetry service forgets its subscriptions at every sign-in and
    // sign-out: a platform channel is made again (signed out, it fails to connect).
    if (m_closed || !m_channel || m_channelKind != ChannelKind::platform) {
        return;
    }
    // The cast relies on the kind tested above. The id is passed by value, so it outlives the old
    // channel, which connectWebsocket drops before connecting the new one.
    const auto* channel = static_cast<const PlatformWebsocket*>(m_channel.get());
    m_calls.run([&] { openPlatformChannel(channel->deviceUuid()); });
}

// ---- the check ----

void WebSocketBloc::onHeartbeat()
{
    // A check that takes longer than the interval is not doubled; this beat is skipped.
    if (!m_checkRunning && !m_closed) {
        m_calls.run([this] { tick(); });
    }
}

// Nobody waits for this task, so a failure has to be reported here or it would go unnoticed.
QCoro::Task<> WebSocketBloc::tick()
{
    std::exception_ptr failure;
    try {
        QCoro::Task<> check = performHeartbeatCheck();
        co_await std::move(check);
    } catch (...) {
        failure = std::current_exception();
    }
    // A check cut short by close() is no error.
    if (failure && !isCallCancelled(failure)) {
        reportUncaughtError(QStringLiteral("WebSocketBloc heartbeat: ") + deviceCallErrorText(failure));
    }
}

QCoro::Task<> WebSocketBloc::performHeartbeatCheck()
{
    return endingQuietly(m_calls.run([&] { return performHeartbeatCheckInScope(); }));
}

// Lets one check run at a time. A caller that arrives during a check waits for that one to finish
// instead of starting another, and is not told of its failure.
QCoro::Task<> WebSocketBloc::performHeartbeatCheckInScope()
{
    if (m_closed) {
        co_return;
    }
    if (m_checkRunning) {
        if (m_checkDone) {
            QCoro::Task<> running = finishedFuture(m_checkDone->future());
            co_await std::move(running);
        }
        co_return;
    }
    QPointer<WebSocketBloc> self(this);
    m_checkRunning = true;
    // The promise is also held by this frame, so the waiting callers are released even if the
    // manager is destroyed during the check.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_checkDone = done;
    std::exception_ptr failure;
    try {
        QCoro::Task<> check = runCheck();
        co_await std::move(check);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        m_checkRunning = false;
        if (m_checkDone == done) {
            m_checkDone.reset();
        }
    }
    // Finished after the running flag is cleared, so a caller that resumes here can start a new
    // check, and before the rethrow, so a failed check releases its waiters as well.
    done->finish();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Works through three cases: a device channel, a platform channel and no channel. A route is
// opened only after it has just answered an attribute request, and each wait is followed by a test
// that the manager is still open.
QCoro::Task<> WebSocketBloc::runCheck()
{
    QPointer<WebSocketBloc> self(this);
    // Held locally so that the channel outlives the waits and can be compared with m_channel
    // afterwards.
    const std::shared_ptr<BaseWebsocket> channel = m_channel;

    if (channel && m_channelKind == ChannelKind::device) {
        QCoro::Task<UpdateResult> local = updateAttributesViaDevice(true);
        const UpdateResult result = co_await std::move(local);
        if (!self || stopped() || result != UpdateResult::idMismatch) {
            co_return; // the device channel stays even when the device no longer answers
        }
        // Something other than the expected device answered, or the reply named no device, so the
        // channel and the address are dropped before the platform is tried.
        cleanupConnections(true);
        rebase(QString());
        QCoro::Task<bool> platform = updateAttributesViaPlatform();
        const bool viaPlatform = co_await std::move(platform);
        if (!self || stopped() || !viaPlatform) {
            co_return;
        }
        QCoro::Task<> open = openSavedPlatformChannel(
            QStringLiteral("WebSocketBloc: 切换 platform 连接失败，未找到设备或 entityUuid"));
        co_await std::move(open);
        co_return;
    }

    if (channel && m_channelKind == ChannelKind::platform) {
        QCoro::Task<bool> platform = updateAttributesViaPlatform();
        const bool viaPlatform = co_await std::move(platform);
        if (!self || stopped() || m_channel != channel) {
            co_return; // closed, or the channel changed meanwhile
        }
        auto* current = static_cast<PlatformWebsocket*>(channel.get());
        if (viaPlatform) {
            current->failureCount = 0;
            co_return;
        }
        // Two failures in a row are needed to give up the platform channel. Example: failure,
        // success, failure leaves the count at 1 and the channel open; a further failure makes it
        // 2 and drops it.
        current->failureCount += 1;
        if (current->failureCount < 2) {
            co_return;
        }
        // Dropped before the direct route is tried. If that fails too, no channel is left and the
        // next check takes the last case below, which tries both routes.
        cleanupConnections(true);
        QCoro::Task<UpdateResult> local = updateAttributesViaDevice(true);
        const UpdateResult result = co_await std::move(local);
        if (!self || stopped() || result != UpdateResult::success) {
            co_return;
        }
        QCoro::Task<> open
            = openSavedDeviceChannel(QStringLiteral("WebSocketBloc: 切换本地网络连接失败，未找到设备信息"));
        co_await std::move(open);
        co_return;
    }

    // No channel.
    QCoro::Task<UpdateResult> local = updateAttributesViaDevice(true);
    // Without a channel the direct route is preferred; either kind of failure leads on to the
    // platform.
    const UpdateResult result = co_await std::move(local);
    if (!self || stopped()) {
        co_return;
    }
    if (result == UpdateResult::success) {
        QCoro::Task<> open = openSavedDeviceChannel(QStringLiteral("WebSocketBloc: 本地网络连接失败，未找到设备信息"));
        co_await std::move(open);
        co_return;
    }
    // A transport failure leaves the API client's address as it was, so it is cleared here before
    // the platform takes over.
    rebase(QString());
    QCoro::Task<bool> platform = updateAttributesViaPlatform();
    const bool viaPlatform = co_await std::move(platform);
    if (!self || stopped()) {
        co_return;
    }
    // Neither route answered. The phase stays as it is, and the next heartbeat tries again.
    if (!viaPlatform) {
        traceLog(QStringLiteral("无可用连接方式"));
        co_return;
    }
    QCoro::Task<> open
        = openSavedPlatformChannel(QStringLiteral("WebSocketBloc: platform 连接失败，未找到设备或 entityUuid"));
    co_await std::move(open);
}

// The two channel switches of a check: read the saved device again, then open its
// channel; `missingText` is logged when the device (or its entity id) is not found.
QCoro::Task<> WebSocketBloc::openSavedDeviceChannel(QString missingText)
{
    QPointer<WebSocketBloc> self(this);
    // Copied into this frame: the manager may go while the store answers.
    WyDeviceRepository repository = m_repository;
    QCoro::Task<std::optional<Device>> read = repository.getSavedDeviceById(m_deviceId);
    const std::optional<Device> saved = co_await std::move(read);
    if (!self || stopped()) {
        co_return;
    }
    if (!saved) {
        debugLog(missingText);
        co_return;
    }
    QCoro::Task<> open = openDeviceChannel(*saved);
    co_await std::move(open);
}

QCoro::Task<> WebSocketBloc::openSavedPlatformChannel(QString missingText)
{
    QPointer<WebSocketBloc> self(this);
    WyDeviceRepository repository = m_repository;
    // Read after the platform check, which may have looked up the entity id and saved it only a
    // moment ago.
    QCoro::Task<std::optional<Device>> read = repository.getSavedDeviceById(m_deviceId);
    const std::optional<Device> saved = co_await std::move(read);
    if (!self || stopped()) {
        co_return;
    }
    if (!saved || !saved->entityUuid || saved->entityUuid->isEmpty()) {
        debugLog(missingText);
        co_return;
    }
    QCoro::Task<> open = openPlatformChannel(*saved->entityUuid);
    co_await std::move(open);
}

// Asks at the known address first and, if that fails, once more at the saved address, provided it
// differs. With `reload` false the first result is final.
QCoro::Task<WebSocketBloc::UpdateResult> WebSocketBloc::updateAttributesViaDevice(bool reload)
{
    QPointer<WebSocketBloc> self(this);
    QCoro::Task<UpdateResult> check = checkDeviceOnce();
    const UpdateResult first = co_await std::move(check);
    if (first == UpdateResult::success || !reload || !self || stopped()) {
        co_return first;
    }
    QCoro::Task<bool> reloadTask = reloadDirectAddressFromRepository();
    const bool changed = co_await std::move(reloadTask);
    if (!changed || !self || stopped()) {
        co_return first;
    }
    QCoro::Task<UpdateResult> again = checkDeviceOnce();
    const UpdateResult second = co_await std::move(again);
    // A wrong device outweighs a later silence. A bare transport failure would let runCheck keep a
    // device channel, although the first answer came from something else.
    if (first == UpdateResult::idMismatch && second == UpdateResult::transportFailure) {
        co_return UpdateResult::idMismatch;
    }
    co_return second;
}

QCoro::Task<WebSocketBloc::UpdateResult> WebSocketBloc::checkDeviceOnce()
{
    QPointer<WebSocketBloc> self(this);
    // Copied before the wait, so the address handed to the API client is the one that actually
    // answered, even if m_ipAddress changes meanwhile.
    const QString base = directAddress();
    const QString expected = m_deviceId;
    std::exception_ptr failure;
    Json reply;
    try {
        QCoro::Task<QByteArray> post = directDeviceRequest(QUrl(base + QStringLiteral("/api/rpc")), getAttributeBody(),
            m_options.localConnectTimeout, m_options.localRequestTimeout);
        const QByteArray body = co_await std::move(post);
        // A body that cannot be parsed throws here and counts as a transport failure, the same as
        // no answer.
        reply = parseJson(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || stopped()) {
        co_return UpdateResult::transportFailure;
    }
    if (failure) {
        traceLog(QStringLiteral("WebSocketBloc: 心跳检查错误 : ") + base + QStringLiteral("/api/rpc , ")
            + deviceCallErrorText(failure));
        co_return UpdateResult::transportFailure;
    }
    const std::optional<QString> actual = reportedDeviceId(reply);
    // The attributes are taken over only when the reported id matches. A reply without an id
    // compares unequal and is treated as a mismatch.
    if (actual == expected) {
        rebase(base);
        updateAttributes(*member(reply, "data"));
        co_return UpdateResult::success;
    }
    if (!actual) {
        debugLog(QStringLiteral("WebSocketBloc: 验证设备id失败，为避免损坏数据，断开本地网络连接设备"));
    } else {
        debugLog(QStringLiteral("WebSocketBloc: 设备id对不上，为避免损坏数据，断开本地网络连接设备，期望的设备id: ")
            + expected + QStringLiteral(" ， 实际连接的设备id: ") + *actual);
    }
    // Stops the API client from using an address where another device, or an unidentified one, has
    // answered.
    rebase(QString());
    co_return UpdateResult::idMismatch;
}

// Gives true only when a complete saved address differs from the one in use, which is what makes a
// second request worthwhile. A failed read, a missing device, an empty address or a missing port
// gives false.
QCoro::Task<bool> WebSocketBloc::reloadDirectAddressFromRepository()
{
    QPointer<WebSocketBloc> self(this);
    WyDeviceRepository repository = m_repository;
    std::optional<Device> saved;
    try {
        QCoro::Task<std::optional<Device>> read = repository.getSavedDeviceById(m_deviceId);
        saved = co_await std::move(read);
    } catch (...) {
        debugLog(QStringLiteral("_reloadDirectAddressFromRepository:加载设备信息失败"));
        co_return false;
    }
    if (!self || stopped() || !saved || !saved->ipAddress || saved->ipAddress->isEmpty() || !saved->port) {
        co_return false;
    }
    const int port = static_cast<int>(*saved->port);
    if (*saved->ipAddress == m_ipAddress && port == m_port) {
        co_return false;
    }
    // Only the manager's own address changes here; the API client follows when checkDeviceOnce has
    // confirmed the device there.
    m_ipAddress = *saved->ipAddress;
    m_port = port;
    co_return true;
}

// Gives false at once when there is no platform or no sign-in. The failures inside, thrown errors
// included, also end as false, so the caller sees a plain yes or no and the reason goes to the
// log.
QCoro::Task<bool> WebSocketBloc::updateAttributesViaPlatform()
{
    if (!m_platform || !m_platform->authenticated()) {
        co_return false;
    }
    QPointer<WebSocketBloc> self(this);
    QPointer<TbClientService> platform = m_platform;
    WyDeviceRepository repository = m_repository;
    const QString deviceId = m_deviceId;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<Device>> read = repository.getSavedDeviceById(deviceId);
        const std::optional<Device> saved = co_await std::move(read);
        if (!saved) {
            throw DeviceCallError(QStringLiteral("未能从数据库中找到设备信息"));
        }
        QString entityId = saved->entityUuid.value_or(QString());
        // A device saved without an entity id is looked up by name; once the id has been found and
        // saved, later checks can go straight to the request.
        if (entityId.isEmpty()) {
            if (!self || stopped() || !platform) {
                co_return false;
            }
            brenmor_client::EntityDataQuery query;
            query.entityFilter
                = std::make_shared<brenmor_client::EntityNameFilter>(brenmor_client::EntityType::DEVICE, deviceId);
            query.pageLink.pageSize = 10;
            query.pageLink.page = 0;
            query.entityFields = std::vector<brenmor_client::EntityKey> {
                {brenmor_client::EntityKeyType::ENTITY_FIELD, QStringLiteral("name")}};
            QCoro::Task<brenmor_client::PageData<brenmor_client::EntityData>> find
                = platform->client().getEntityQueryService().findEntityDataByQuery(query);
            const brenmor_client::PageData<brenmor_client::EntityData> page = co_await std::move(find);
            std::optional<QString> found;
            for (const brenmor_client::EntityData& row : page.data) {
                // The platform's name filter matches by prefix, so the exact name is tested here:
                // a search for "A1" may also return "A12".
                if (row.field(QStringLiteral("name")) == deviceId) {
                    found = row.entityId.id();
                    break;
                }
            }
            if (!found) {
                debugLog(QStringLiteral("WebSocketBloc: 未找到平台设备(deviceName=") + deviceId + QLatin1Char(')'));
                co_return false;
            }
            if (!self || stopped()) {
                co_return false;
            }
            debugLog(QStringLiteral("成功查询设备 ") + deviceId + QStringLiteral(" 的云平台id: ") + *found);
            m_api->setEntityId(*found);
            // Saved before the device is asked, because openSavedPlatformChannel takes the entity
            // id from the store.
            QCoro::Task<> store = repository.saveDevice(deviceId, *found, saved->name, false, false);
            co_await std::move(store);
            entityId = *found;
        }
        // Tested again because the lookup and the save may have waited, and the platform service
        // could have gone in that time.
        if (!self || stopped() || !platform) {
            co_return false;
        }
        QCoro::Task<brenmor_client::HttpResponse> post = platform->client().post(
            QStringLiteral("/api/rpc/twoway/") + brenmor_client::encodePathSegment(entityId), getAttributeBody());
        const brenmor_client::HttpResponse response = co_await std::move(post);
        if (!self || stopped()) {
            co_return false;
        }
        const Json* body = response.jsonBody();
        const Json* data = body ? member(*body, "data") : nullptr;
        // A reply without a "data" object counts as a failure, so on an open platform channel it
        // adds to the failure count.
        if (!data || !data->is_object()) {
            throw DeviceCallError(QStringLiteral("The device's reply has no \"data\" object"));
        }
        updateAttributes(*data);
        traceLog(QStringLiteral("WebSocketBloc: 通过云端更新设备状态成功"));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    traceLog(QStringLiteral("WebSocketBloc: 更新设备状态失败: ") + deviceCallErrorText(failure));
    co_return false;
}

// Shared by both routes. Data that cannot be used is logged and not thrown, so it does not turn an
// answered check into a failed one.
void WebSocketBloc::updateAttributes(const Json& data)
{
    if (m_closed || !m_device) {
        return;
    }
    // The model comes from the reply's "client" part; if it is missing there or is not text, the
    // model already known for the device is used. With neither, it stays empty.
    std::optional<QString> model;
    const Json* client = member(data, "client");
    const Json* reported = client ? member(*client, "model") : nullptr;
    if (reported && reported->is_string()) {
        model = toQString(reported->get<std::string>());
    } else if (m_device->state().deviceAttribute) {
        model = m_device->state().deviceAttribute->model;
    }
    try {
        WyDeviceAttribute attribute = DeviceAttributes::fromJson(data).shared;
        // The id is set from the manager's own value, whatever the reply contains in that field.
        attribute.wyID = m_deviceId;
        m_device->updateDeviceAttributes(std::move(attribute));
        ScaleConverter::updateForModel(model);
    } catch (const std::exception& e) {
        const QString prefix = QStringLiteral("WebSocketBloc: 更新设备属性失败 : ");
        // Attributes can contain secrets, so both the data and the error text, which may quote it,
        // are masked before they are logged.
        debugLog(prefix + toQString(dumpJson(maskSecrets(data))));
        debugLog(prefix + maskSecretsInText(QString::fromUtf8(e.what())));
    }
}

// ---- channels ----

QCoro::Task<> WebSocketBloc::openDeviceChannel(Device saved)
{
    // The channel goes to the address that has just answered the check.
    saved.ipAddress = m_ipAddress;
    saved.port = m_port;
    // Each channel gets a message stream of its own, so listeners on a new channel receive nothing
    // from an old one.
    auto channel = std::make_shared<DeviceWebsocket>(
        std::move(saved), std::make_shared<WebSocketMessageStream>(), m_options.deviceChannel);
    return connectWebsocket(std::move(channel), ChannelKind::device);
}

QCoro::Task<> WebSocketBloc::openPlatformChannel(QString entityId)
{
    if (!m_platform) {
        // The null channel makes connectWebsocket return at once, which leaves the current channel
        // in place.
        return connectWebsocket(nullptr, ChannelKind::platform);
    }
    auto channel = std::make_shared<PlatformWebsocket>(
        std::move(entityId), std::make_shared<WebSocketMessageStream>(), makePlatformTelemetryLink(*m_platform));
    return connectWebsocket(std::move(channel), ChannelKind::platform);
}

// Replaces the current channel with the new one and connects it. During the wait the channel may
// be dropped or replaced, so the outcome is published only if this channel is still the current
// one.
QCoro::Task<> WebSocketBloc::connectWebsocket(std::shared_ptr<BaseWebsocket> channel, ChannelKind kind)
{
    if (!channel) {
        co_return;
    }
    cleanupConnections(true);
    // Covers a manager that was closed before the call or by a listener of the phase change just
    // published. The channel has not been stored yet, so nothing else would dispose of it.
    if (m_closed) {
        channel->dispose();
        co_return;
    }
    QPointer<WebSocketBloc> self(this);
    m_channel = channel;
    m_channelKind = kind;
    publishPhase(WebSocketPhase::connecting, std::nullopt);
    // Listening starts before connecting, so messages and errors that arrive during the connection
    // are not lost.
    listen(channel);

    std::exception_ptr failure;
    try {
        QCoro::Task<> connecting = channel->connect();
        co_await std::move(connecting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_channel != channel) {
        co_return; // dropped or replaced meanwhile
    }
    if (!failure) {
        publishPhase(WebSocketPhase::connected, std::nullopt);
        co_return;
    }
    const QString text = deviceCallErrorText(failure);
    debugLog(QStringLiteral("WebSocketBloc: connect() 失败: ") + text);
    // Called without publishing, so listeners go from connecting straight to error and see no
    // disconnected phase in between. If the stream reported the error first, m_channel is already
    // empty and the function has returned above.
    cleanupConnections(false);
    publishPhase(WebSocketPhase::error, text);
}

void WebSocketBloc::listen(const std::shared_ptr<BaseWebsocket>& channel)
{
    WebSocketMessageStream* stream = &channel->messages();
    // Used for comparison alone. A shared pointer inside the lambdas would let the channel's own
    // stream keep the channel alive.
    const BaseWebsocket* raw = channel.get();
    m_channelListener << connect(
        stream, &WebSocketMessageStream::message, this, [this](const WebSocketMessagePtr& message) {
            if (!m_closed) {
                messageReceived(message);
            }
        });
    m_channelListener << connect(stream, &WebSocketMessageStream::error, this, [this, raw](const QString& error) {
        if (m_channel.get() == raw) {
            cleanupConnections(false);
            publishPhase(WebSocketPhase::error, error);
        }
    });
    m_channelListener << connect(stream, &WebSocketMessageStream::closed, this, [this, raw] {
        // A closed stream leaves no channel behind, so the next check looks for a route again.
        if (m_channel.get() == raw) {
            cleanupConnections(true);
        }
    });
}

void WebSocketBloc::cleanupConnections(bool publishDisconnected)
{
    // The listeners are cut before the channel is disposed of, so a stream that closes during
    // dispose() cannot call back into this function.
    for (const QMetaObject::Connection& c : std::as_const(m_channelListener)) {
        disconnect(c);
    }
    m_channelListener.clear();
    // The member is emptied before dispose(), so code reached from there finds no current channel.
    // A call without a channel returns below and publishes nothing.
    const std::shared_ptr<BaseWebsocket> channel = std::move(m_channel);
    m_channel.reset();
    if (!channel) {
        return;
    }
    channel->dispose();
    if (publishDisconnected && !m_closed) {
        publishPhase(WebSocketPhase::disconnected, std::nullopt);
    }
}

// ---- messages ----

void WebSocketBloc::messageReceived(const WebSocketMessagePtr& message)
{
    if (!message) {
        return;
    }
    // Subscribers of m_messages receive the message before the device holder does. The holder is
    // tested afterwards, since a subscriber may have closed it.
    if (!m_closed) {
        m_messages.add(message);
    }
    if (!m_device || m_device->isClosed()) {
        return;
    }
    if (auto status = messageAs<DeviceStatusMessage>(message)) {
        m_device->receivedWyDeviceStatusUpdate(status->status);
    } else if (auto motor = messageAs<MotorAngleMessage>(message)) {
        debugLog(QStringLiteral("接收到motorAngle更新: ") + motor->attributes.toString());
    }
}

// The order matters. The listeners, the timer and the channel go first, and the address is cleared
// while rebase() still works. The flag is then set before the stream closes and the calls end, so
// whatever runs on from those finds the manager closed. No last phase is published, and a second
// call, such as the destructor's, does nothing.
void WebSocketBloc::close()
{
    if (m_closed) {
        return;
    }
    disconnect(m_connectivityListener);
    disconnect(m_authListener);
    m_heartbeat.stop();
    cleanupConnections(false);
    rebase(QString());
    m_closed = true;
    m_messages.close();
    m_calls.end();
}
