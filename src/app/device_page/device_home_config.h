#pragma once

#include "app/pages/page_context.h"
#include "core/async/call_scope.h"
#include "state/device_session.h"
#include "state/web_socket_bloc.h"
#include "storage/picture_store.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class ConnectivityWatcher;
class MeasurementChartBloc;
class MeasurementWebSocketService;
class QWidget;
class TargetBloc;
class WyApiClient;
class WyDeviceBloc;

namespace brenmor_client {
class TbClientService;
}

// The waits of the device page and its views.
struct DeviceHomeTimings {
    // Link banners start this long after the page opened.
    std::chrono::milliseconds bannerQuietPeriod {5000};
    // The clock check looks for the finished start this often, then asks the device
    // again this long after a warning or a failed request.
    std::chrono::milliseconds clockCheckPoll {2000};
    std::chrono::milliseconds clockCheckRetry {30000};
    // The app bar reads the device's cloud uplinks this often.
    std::chrono::milliseconds cloudRefresh {10000};
    // The overview picks the first target this long after it opened without one.
    std::chrono::milliseconds firstTargetDelay {1500};
    // A picture is requested this long after a fill light was set.
    std::chrono::milliseconds pictureAfterLight {1500};
    // A camera's picture is requested this long after its measurement stopped.
    std::chrono::milliseconds pictureAfterStop {1500};
};

// What the device page and its views work with. The product's comes from the run's page
// context (product()); tests hand in their own context (client, clock, page stack) and
// waits.
struct DeviceHomeConfig {
    // The device API client, the platform login (the connection manager's link to it;
    // none: never signed in), the clock, and full pages over the current one with back
    // from the top one. nullptr: the shared device API client, no login, the system clock
    // and the router.
    PageContextPtr context;
    // The connection manager's link to the connectivity watcher (nullptr: none) and its
    // options.
    ConnectivityWatcher* connectivity = nullptr;
    WebSocketBloc::Options connection {};
    DeviceHomeTimings timings {};
    // Tells the measurement engine to stop its sync job (empty: the engine bridge).
    std::function<void()> sendSyncStop;

    WyApiClient& apiClient() const;
    brenmor_client::TbClientService* platform() const;
    qint64 nowMs() const;
    void stopSync() const;
    void push(QWidget* page) const;
    void pop() const;

    // The run's page context and the system's connectivity watcher.
    static DeviceHomeConfig product(PageContextPtr context);
};

using DeviceHomeConfigPtr = std::shared_ptr<const DeviceHomeConfig>;

// What the page's device session is built with: the configuration's links, connection
// options, clock-check waits, clock and sync stop, and the JPEG decoder of the views.
DeviceSessionOptions sessionOptionsOf(const DeviceHomeConfigPtr& config);

// What the views of an open device page find around them: the page's state holders
// (the chart holder and the measurement push service only inside the page itself), its
// picture store and the page's configuration. The views never close the holders.
struct DeviceScope {
    QPointer<TargetBloc> targets;
    QPointer<WyDeviceBloc> attributes;
    QPointer<WebSocketBloc> connection;
    QPointer<MeasurementChartBloc> chart;
    MeasurementWebSocketService* measurementService = nullptr;
    QPointer<PictureStore> pictures;
    DeviceHomeConfigPtr config;

    // The scope of the session's page.
    static DeviceScope of(const DeviceSession& session, DeviceHomeConfigPtr config);

    // What a sub-page of the device page is handed: the target and attribute holders,
    // the connection manager and the picture store.
    DeviceScope forSubPage() const;
    const DeviceHomeConfig& settings() const;
    QString deviceId() const;
    // The scope of the device page's own calls (its target holder's): a delayed action
    // of a view runs in it, so that it runs on when the view closes and ends with the
    // device page. Ended when the page is gone.
    CallScope::Ref pageCalls() const;
};
