#pragma once

#include "core/async/call_scope.h"
#include "model/device.h"
#include "state/web_socket_bloc.h"
#include "storage/picture_store.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ConnectivityWatcher;
class DatabaseWorker;
class MeasurementChartBloc;
class MeasurementWebSocketService;
class TargetBloc;
class TargetWebSocketService;
class WyApiClient;
class WyDeviceBloc;

namespace brenmor_client {
class TbClientService;
}

// Where a device page connects: the saved device's address and port, else the device
// gateway's (the product's 192.168.6.1 and 9999).
std::pair<QString, int> deviceAddressOf(const std::optional<Device>& saved);

// The device clock is good when it is at most this far from the computer's.
inline constexpr qint64 kClockToleranceMs = 120'000;
// Warnings about a drifting clock per page.
inline constexpr int kMaxClockWarnings = 3;

bool clockDriftAcceptable(qint64 deviceMs, qint64 computerMs);

// What a device session works with besides the device API client.
struct DeviceSessionOptions {
    // The connection manager's links to the platform login and the connectivity watcher
    // (nullptr: never signed in / none) and its options.
    brenmor_client::TbClientService* platform = nullptr;
    ConnectivityWatcher* connectivity = nullptr;
    WebSocketBloc::Options connection {};
    // The clock check looks for the finished start this often, then asks the device
    // again this long after a warning or a failed request.
    std::chrono::milliseconds clockCheckPoll {2000};
    std::chrono::milliseconds clockCheckRetry {30000};
    // The computer's clock in ms since the epoch (empty: the system clock).
    std::function<qint64()> now;
    // Tells the measurement engine to stop its sync job (empty: nothing to stop).
    std::function<void()> stopSync;
    // Decodes stored and pushed camera pictures (empty: no picture decodes).
    PictureDecoder decodePicture;
};

// The per-device stack of an open device page and the page's start and end: it reads
// the saved address, creates the attribute, target, connection and chart state holders
// and the two push routing services, shows cached targets and attributes, waits for the
// connection manager's first check and then asks the device for fresh ones; it checks
// the device clock; and on close it tears everything down in order and tells the
// measurement engine to stop its sync.
//
// It also holds the page's picture store: the pictures the device pushes go to it (it
// writes them while a view shows pictures), and every stored picture is announced to
// the attribute holder (DevicePictureUpdate).
//
// Every step after a wait ends quietly when the session has been closed meanwhile: the
// session's calls run in its call scope, which close() ends.
class DeviceSession : public QObject {
    Q_OBJECT
public:
    using Options = DeviceSessionOptions;

    // `api` and `worker` (the database worker of the device's stores) must outlive the
    // session.
    DeviceSession(
        QString deviceId, WyApiClient& api, DatabaseWorker& worker, Options options, QObject* parent = nullptr);
    // Closes the session when still open, then deletes the stack.
    ~DeviceSession() override;

    const QString& deviceId() const { return m_deviceId; }
    qint64 openedAtMs() const { return m_openedAtMs; }
    qint64 nowMs() const;
    bool isInitialized() const { return m_initialized; }
    bool isClosed() const { return m_closed; }
    // Initialised, with the four state holders and the measurement push service.
    bool isReady() const;
    // The address and port the stack was created with (empty before).
    const QString& address() const { return m_address; }
    int port() const { return m_port; }

    WyDeviceBloc* attributes() const { return m_attributes.get(); }
    TargetBloc* targets() const { return m_targets.get(); }
    WebSocketBloc* connection() const { return m_connection.get(); }
    MeasurementChartBloc* chart() const { return m_chart.get(); }
    MeasurementWebSocketService* measurementService() const { return m_measurementService.get(); }
    TargetWebSocketService* targetService() const { return m_targetService.get(); }
    PictureStore* pictures() const { return m_pictures.get(); }

    // Builds the stack and loads targets and attributes; a failure is logged, announced
    // through initializationFailed and ends the start. Never throws.
    QCoro::Task<> initializeDevice();
    // Waits for the start, then asks the device for its clock until it is within the
    // tolerance (done for good) or three warnings were given; failed requests are
    // retried and not counted.
    QCoro::Task<> deviceTimeCheck();

    // Disposes the push services, closes the connection manager and the chart, target and
    // attribute holders, stops the engine's sync and starts closing the device's
    // environment and telemetry databases (not awaited). The target database stays open.
    void close();

signals:
    // The initialised flag was set: the page can show its content.
    void initialized();
    void initializationFailed(const QString& error);
    void clockDriftTooLarge();
    void closed();

private:
    // The bodies of the steps above, run in the session's call scope.
    QCoro::Task<> initializeDeviceInScope();
    QCoro::Task<> deviceTimeCheckInScope();
    void createStack(const QString& address, int port);
    void markInitialized();

    QString m_deviceId;
    WyApiClient* m_api;
    DatabaseWorker* m_worker;
    Options m_options;
    qint64 m_openedAtMs;
    bool m_initialized = false;
    bool m_closed = false;
    QString m_address;
    int m_port = 0;

    std::unique_ptr<PictureStore> m_pictures;
    std::unique_ptr<WyDeviceBloc> m_attributes;
    std::unique_ptr<TargetBloc> m_targets;
    std::unique_ptr<WebSocketBloc> m_connection;
    std::unique_ptr<MeasurementChartBloc> m_chart;
    std::unique_ptr<MeasurementWebSocketService> m_measurementService;
    std::unique_ptr<TargetWebSocketService> m_targetService;
    CallScope m_calls;
};
