/*
 * Resolves what a device page works with: the configuration's accessors prefer the page context or
 * a given hook and otherwise fall back to shared or system defaults. sessionOptionsOf() turns a
 * configuration into a session's options, and DeviceScope::of() gathers the session's holders for
 * the views. Through that scope the views reach the settings, the device id and the page's calls,
 * even after a holder is gone.
 */
#include "app/device_page/device_home_config.h"

#include "app/router/router.h"
#include "core/connectivity_watcher.h"
#include "core/log.h"
#include "device/wy_api_client.h"
#include "engine/engine_messages.h"
#include "kit/picture_decoder.h"
#include "state/measurement_chart_bloc.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"

#include <QDateTime>
#include <QWidget>

#include <exception>

WyApiClient& DeviceHomeConfig::apiClient() const
{
    return context ? context->apiClient() : WyApiClient::instance();
}

brenmor_client::TbClientService* DeviceHomeConfig::platform() const
{
    return context ? context->login : nullptr;
}

qint64 DeviceHomeConfig::nowMs() const
{
    return context ? context->nowMs() : QDateTime::currentMSecsSinceEpoch();
}

void DeviceHomeConfig::stopSync() const
{
    // A hook replaces the engine signal altogether, and what it throws reaches the caller, since
    // the catch below covers only the signal.
    if (sendSyncStop) {
        sendSyncStop();
        return;
    }
    try {
        SyncCommand(SyncCommandStop {}).sendSignalToZolt();
    } catch (const std::exception& e) {
        // The engine could not be reached: there is no sync job to stop.
        debugLog(QStringLiteral("停止同步失败: ") + QString::fromUtf8(e.what()));
    }
}

void DeviceHomeConfig::push(QWidget* page) const
{
    // A context may exist without a push function, so both are tested before the router is used
    // instead.
    if (context && context->push) {
        context->push(page);
    } else {
        pushOnRouter(page);
    }
}

void DeviceHomeConfig::pop() const
{
    if (context && context->back) {
        // With neither a back function nor a router, the call does nothing.
        context->back();
    } else if (Router* router = Router::instance()) {
        router->popPage();
    }
}

DeviceHomeConfig DeviceHomeConfig::product(PageContextPtr context)
{
    DeviceHomeConfig config;
    config.context = std::move(context);
    config.connectivity = &SystemConnectivityWatcher::instance();
    return config;
}

DeviceSessionOptions sessionOptionsOf(const DeviceHomeConfigPtr& config)
{
    DeviceSessionOptions options;
    options.platform = config->platform();
    options.connectivity = config->connectivity;
    options.connection = config->connection;
    options.clockCheckPoll = config->timings.clockCheckPoll;
    options.clockCheckRetry = config->timings.clockCheckRetry;
    // The lambdas hold the shared pointer by value, so the configuration lives as long as any copy
    // of these options.
    options.now = [config] { return config->nowMs(); };
    options.stopSync = [config] { config->stopSync(); };
    options.decodePicture = decodeJpegPicture;
    return options;
}

DeviceScope DeviceScope::of(const DeviceSession& session, DeviceHomeConfigPtr config)
{
    DeviceScope scope;
    scope.targets = session.targets();
    scope.attributes = session.attributes();
    scope.connection = session.connection();
    scope.chart = session.chart();
    scope.measurementService = session.measurementService();
    scope.pictures = session.pictures();
    scope.config = std::move(config);
    return scope;
}

DeviceScope DeviceScope::forSubPage() const
{
    // Copies everything and then clears two members, so a field added to DeviceScope reaches
    // sub-pages unless it is cleared here too.
    DeviceScope scope = *this;
    scope.chart = nullptr;
    scope.measurementService = nullptr;
    return scope;
}

const DeviceHomeConfig& DeviceScope::settings() const
{
    // Static, so the returned reference stays valid when the scope has no configuration; its
    // nowMs(), for example, reads the system clock.
    static const DeviceHomeConfig fallback;
    return config ? *config : fallback;
}

QString DeviceScope::deviceId() const
{
    return attributes ? attributes->state().deviceId : QString();
}

CallScope::Ref DeviceScope::pageCalls() const
{
    // The QPointer turns null only on destruction, so a holder that is closed but not yet deleted
    // needs the isClosed() test.
    return targets && !targets->isClosed() ? targets->calls().ref() : CallScope::endedRef();
}
