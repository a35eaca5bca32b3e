/*
 * Builds, starts and tears down the objects behind one device page. The start reads the saved
 * device, creates the stack, sets the initialised flag, shows cached data and requests fresh data
 * once the connection manager's first check is done. The clock check runs beside it and polls that
 * flag before its first request. Since the session can be closed or deleted during any wait, both
 * coroutines hold a QPointer to it and test that and m_closed before they go on.
 */
#include "state/device_session.h"

#include "core/async/detached.h"
#include "core/async/waits.h"
#include "core/log.h"
#include "core/outside_addresses.h"
#include "device/web_socket_message.h"
#include "device/wy_api_client.h"
#include "state/measurement_chart_bloc.h"
#include "state/measurement_web_socket_service.h"
#include "state/target_bloc.h"
#include "state/target_web_socket_service.h"
#include "state/web_socket_bloc.h"
#include "state/wy_device_bloc.h"
#include "storage/device_call_error_text.h"
#include "storage/envstatus_repository.h"
#include "storage/telemetry_repository.h"
#include "storage/wy_device_repository.h"

#include <QDateTime>
#include <QPointer>

#include <exception>

// Host and port fall back separately: a saved host with port 70000 keeps the host and takes the
// gateway's port.
std::pair<QString, int> deviceAddressOf(const std::optional<Device>& saved)
{
    const OutsideAddresses& outside = OutsideAddresses::current();
    QString address = outside.deviceGatewayHost;
    int port = outside.deviceGatewayPort;
    if (saved) {
        if (saved->ipAddress && !saved->ipAddress->isEmpty()) {
            address = *saved->ipAddress;
        }
        if (saved->port && *saved->port > 0 && *saved->port <= 65535) {
            port = static_cast<int>(*saved->port);
        }
    }
    return {address, port};
}

// Both limits are included and the sign does not matter: a device 120000 ms behind or ahead
// passes, one 120001 ms off fails.
bool clockDriftAcceptable(qint64 deviceMs, qint64 computerMs)
{
    const qint64 drift = deviceMs - computerMs;
    return drift >= -kClockToleranceMs && drift <= kClockToleranceMs;
}

// Members are initialised in the order the header declares them. m_openedAtMs and m_pictures read
// m_options and m_deviceId, so those two must stay declared before them.
DeviceSession::DeviceSession(
    QString deviceId, WyApiClient& api, DatabaseWorker& worker, Options options, QObject* parent)
    : QObject(parent)
    , m_deviceId(std::move(deviceId))
    , m_api(&api)
    , m_worker(&worker)
    , m_options(std::move(options))
    , m_openedAtMs(nowMs())
    , m_pictures(std::make_unique<PictureStore>(m_deviceId, m_options.decodePicture, [this] { return nowMs(); }))
{
}

DeviceSession::~DeviceSession()
{
    // Does nothing when the session was closed already; otherwise closed() is emitted from here.
    close();
    // The services first, then every holder before the attribute holder they refer to.
    m_measurementService.reset();
    m_targetService.reset();
    m_connection.reset();
    m_chart.reset();
    m_targets.reset();
    m_attributes.reset();
    m_pictures.reset();
}

qint64 DeviceSession::nowMs() const
{
    return m_options.now ? m_options.now() : QDateTime::currentMSecsSinceEpoch();
}

// The flag alone is not enough: a failed start sets it too, possibly with part of the stack
// missing. close() does not clear it or delete the holders, so a closed session can still report
// ready.
bool DeviceSession::isReady() const
{
    return m_initialized && m_attributes && m_targets && m_connection && m_chart && m_measurementService;
}

void DeviceSession::createStack(const QString& address, int port)
{
    m_address = address;
    m_port = port;
    WyApiClient& api = *m_api;
    // Created first because the target repository and the connection manager take a reference to
    // it. The two services come last, as they refer to the holders; the destructor deletes in an
    // order that respects this.
    m_attributes = std::make_unique<WyDeviceBloc>(m_deviceId, address, WyDeviceRepository(*m_worker, api));
    m_targets = std::make_unique<TargetBloc>(TargetRepository(*m_attributes, api, *m_worker));
    m_connection = std::make_unique<WebSocketBloc>(*m_attributes, address, port,
        WebSocketBloc::Links {api, m_options.platform, m_options.connectivity}, m_options.connection);
    m_chart = std::make_unique<MeasurementChartBloc>(*m_worker, [this] { return nowMs(); });
    m_measurementService
        = std::make_unique<MeasurementWebSocketService>(*m_chart, *m_connection, EnvstatusRepository(*m_worker));
    m_targetService = std::make_unique<TargetWebSocketService>(*m_targets, *m_connection);

    // Pushed pictures go to the page's one store; each one written is announced.
    PictureStore* pictures = m_pictures.get();
    // `pictures` is also the context object, so Qt drops the connection when the store is deleted
    // and the captured pointer is not used after that. Messages of other kinds give no picture and
    // are skipped.
    connect(&m_connection->messages(), &WebSocketMessageStream::message, pictures,
        [pictures](const WebSocketMessagePtr& message) {
            if (const auto picture = messageAs<ImageDataMessage>(message)) {
                pictures->storePushed(picture->picture, picture->cameraId);
            }
        });
    WyDeviceBloc* attributes = m_attributes.get();
    connect(pictures, &PictureStore::pictureStored, attributes,
        [attributes](const StoredPicture& stored) { attributes->devicePictureUpdate(stored.cameraId, stored.path); });
}

void DeviceSession::markInitialized()
{
    // A start calls this twice, right after the stack is built and again at its end. This test
    // keeps initialized() to one emission and silences it after close().
    if (m_closed || m_initialized) {
        return;
    }
    m_initialized = true;
    emit initialized();
}

QCoro::Task<> DeviceSession::initializeDevice()
{
    return endingQuietly(m_calls.run([&] { return initializeDeviceInScope(); }));
}

QCoro::Task<> DeviceSession::initializeDeviceInScope()
{
    // Becomes null when the session is deleted during a wait. It must be tested before m_closed,
    // which is a member of that session.
    QPointer<DeviceSession> self(this);
    std::optional<Device> saved;
    try {
        QCoro::Task<std::optional<Device>> read = WyDeviceRepository(*m_worker).getSavedDeviceById(m_deviceId);
        saved = co_await std::move(read);
    } catch (...) {
        // A failed read does not end the start: `saved` stays empty and the gateway's address is
        // used.
        debugLog(QStringLiteral("获取设备信息失败: ") + deviceCallErrorText(std::current_exception()));
    }
    if (!self || m_closed) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        const auto [address, port] = deviceAddressOf(saved);
        createStack(address, port);
        // Set before the loads and the connection check, so the page can show cached data while
        // the check is still running.
        markInitialized();
        m_targets->loadTargetsFromCache();
        m_attributes->loadDeviceAttributesFromCache();
        // The manager's own first check is running: this completes when it has chosen
        // a link, so that the fresh requests below can go straight to the device.
        QCoro::Task<> check = m_connection->performHeartbeatCheck();
        co_await std::move(check);
        if (self && !m_closed) {
            m_targets->requestTargets();
            m_attributes->loadDeviceAttributes();
        }
    } catch (...) {
        // Kept for later instead of reported here, so that the test below comes first and a
        // failure that arrives after closing is not announced.
        failure = std::current_exception();
    }
    if (!self || m_closed) {
        co_return;
    }
    if (failure) {
        const QString error = deviceCallErrorText(failure);
        debugLog(QStringLiteral("初始化设备失败: ") + error);
        emit initializationFailed(error);
    }
    // After a failure before the first call, this still sets the flag, which lets the clock check
    // leave its waiting loop. initializationFailed() has then been emitted before initialized().
    markInitialized();
}

namespace {

QCoro::Task<qint64> deviceClockMs(WyApiClient* api)
{
    const GetSysTimeResponse reply = co_await api->getSysTime();
    co_return reply.data.timestampMillis;
}

} // namespace

QCoro::Task<> DeviceSession::deviceTimeCheck()
{
    return endingQuietly(m_calls.run([&] { return deviceTimeCheckInScope(); }));
}

QCoro::Task<> DeviceSession::deviceTimeCheckInScope()
{
    QPointer<DeviceSession> self(this);
    const std::chrono::milliseconds poll = m_options.clockCheckPoll;
    const std::chrono::milliseconds retry = m_options.clockCheckRetry;
    while (self && !m_closed && !m_initialized) {
        co_await sleepWhileAlive(this, poll);
    }
    // Only drift warnings count. Drift, a failed request and drift again make two warnings, so the
    // loop goes on; the third warning ends it without another wait.
    int warnings = 0;
    while (self && !m_closed && warnings < kMaxClockWarnings) {
        try {
            QCoro::Task<qint64> read = deviceClockMs(m_api);
            const qint64 deviceMs = co_await std::move(read);
            if (!self || m_closed) {
                co_return;
            }
            // The computer's clock is read after the reply, so the reply's travel time counts as
            // drift: one that takes 1 s makes a matching device clock look 1 s behind.
            if (clockDriftAcceptable(deviceMs, nowMs())) {
                co_return;
            }
            ++warnings;
            emit clockDriftTooLarge();
        } catch (...) {
            if (!self || m_closed) {
                co_return;
            }
            debugLog(QStringLiteral("检查设备时间失败: ") + deviceCallErrorText(std::current_exception()));
        }
        if (self && !m_closed && warnings < kMaxClockWarnings) {
            co_await sleepWhileAlive(this, retry);
        }
    }
}

void DeviceSession::close()
{
    if (m_closed) {
        return;
    }
    // Set before anything is closed, so a nested call returns at once and resumed coroutines see
    // it.
    m_closed = true;
    // The push services stop before the holders they feed are closed. Each pointer is tested
    // because the session may close before createStack has run.
    if (m_measurementService) {
        m_measurementService->dispose();
    }
    if (m_targetService) {
        m_targetService->dispose();
    }
    if (m_connection) {
        m_connection->close();
    }
    if (m_chart) {
        m_chart->close();
    }
    if (m_targets) {
        m_targets->close();
    }
    if (m_attributes) {
        m_attributes->close();
    }
    if (m_options.stopSync) {
        m_options.stopSync();
    }
    // Started now, finished on the database worker; nobody waits for them.
    CallScope::Ref().run([this] {
        // Run outside m_calls, which is ended just below.
        EnvstatusRepository(*m_worker).closeDeviceDatabase(m_deviceId);
        TelemetryRepository(*m_worker).closeDeviceDatabase(m_deviceId);
    });
    // Ends the start and the clock check if they are still waiting. closed() comes last, when the
    // holders are closed, though the databases may still be closing.
    m_calls.end();
    emit closed();
}
