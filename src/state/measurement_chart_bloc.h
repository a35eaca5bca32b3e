#pragma once

#include "core/async/call_scope.h"
#include "core/json.h"
#include "state/measurement_chart_state.h"
#include "storage/envstatus_repository.h"
#include "storage/telemetry_repository.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// The state holder behind the charts of the device page's overview (one per opened
// device page): the live displacement series of every target and the live environment
// records as the device pushes them, the current chart query, and the history rows that
// a history query loads from the device's telemetry and environment stores.
//
// Commands are handled as they arrive; a history load waits on the database worker
// while live commands go on, and publishes into the state current when it ends. Only
// the load of the query in force publishes: a load that ends after a newer query was
// set is dropped. A state equal to the current one is not published. After close()
// commands do nothing.
//
// Live pushes are taken in place (a point is appended to its target's ring, a record
// to the environment list) and published at most once per frame of the screen, so
// that no push rate can keep the UI thread from its other work; every other command
// publishes at once, taking any live change still waiting with it.
class MeasurementChartBloc : public QObject {
    Q_OBJECT
public:
    // Live environment records older than the largest live window are dropped.
    static constexpr std::chrono::hours kEnvironmentWindow {12};

    // `worker`: the database worker of the history loads, which must outlive the holder;
    // `clock`: the current time in ms since the epoch (the live environment window).
    explicit MeasurementChartBloc(DatabaseWorker& worker, QObject* parent = nullptr);
    MeasurementChartBloc(DatabaseWorker& worker, std::function<std::int64_t()> clock, QObject* parent = nullptr);
    ~MeasurementChartBloc() override;

    const MeasurementChartState& state() const { return m_state; }

    void close();
    bool isClosed() const { return m_closed; }

    // ---- commands ----
    // The telemetry object of a displacement push: each item of "Displacements" adds
    // one point to its target's series (the oldest dropped at 3,000). A malformed item,
    // and an item of a new target once the series of inputlimits::kDeviceTargets targets
    // are held, is skipped; one log line tells how many of the frame's items were.
    // Published with the next frame.
    void displacementUpdateData(const Json& telemetry);
    // The telemetry object of an environment push: its "DeviceEnvStatus" record, which
    // needs an integer "ts", is appended. Published with the next frame.
    void environmentalUpdateData(const Json& telemetry);
    // Sets the query and empties the history rows; a history query then loads them.
    QCoro::Task<> updateChartQuery(ChartQueryData1 query, QString deviceId);
    void clearChartData();
    void clearEnvChartData();

    // Publishes a waiting live change now instead of at the next frame.
    void flush();
    bool publishPending() const { return m_frame.isActive(); }

    // The shortest time between two states of live pushes.
    static constexpr int kFrameMs = 16;

signals:
    void stateChanged(const MeasurementChartState& state);

private:
    // The body of updateChartQuery, run in the holder's call scope.
    QCoro::Task<> updateChartQueryInScope(ChartQueryData1 query, QString deviceId);
    void publish(MeasurementChartState state);
    void publishCurrent();
    void liveChanged();

    std::function<std::int64_t()> m_clock;
    TelemetryRepository m_telemetry;
    EnvstatusRepository m_environment;
    std::shared_ptr<LiveDisplacement> m_live;
    MeasurementChartState m_state;
    QTimer m_frame;
    QElapsedTimer m_sincePublish;
    quint64 m_queryGeneration = 0;
    bool m_closed = false;
    // The scope of the history reads; close() ends it.
    CallScope m_calls;
};
