#pragma once

#include "core/json.h"
#include "state/measurement_chart_state.h"
#include "storage/telemetry_repository.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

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
class MeasurementChartBloc : public QObject {
    Q_OBJECT
public:
    // Live environment records older than the largest live window are dropped.
    static constexpr std::chrono::hours kEnvironmentWindow {12};

    // `clock`: the current time in ms since the epoch (the live environment window).
    explicit MeasurementChartBloc(QObject* parent = nullptr);
    MeasurementChartBloc(std::function<std::int64_t()> clock, QObject* parent = nullptr);
    ~MeasurementChartBloc() override;

    const MeasurementChartState& state() const { return m_state; }

    void close();
    bool isClosed() const { return m_closed; }

    // ---- commands ----
    // The telemetry object of a displacement push: each item of "Displacements" adds
    // one point to its target's series (the oldest dropped at 3,000); a malformed item
    // is skipped (logged). One state per command.
    void displacementUpdateData(const Json& telemetry);
    // The telemetry object of an environment push: its "DeviceEnvStatus" record, which
    // needs an integer "ts", is appended.
    void environmentalUpdateData(const Json& telemetry);
    // Sets the query and empties the history rows; a history query then loads them.
    QCoro::Task<> updateChartQuery(ChartQueryData1 query, QString deviceId);
    void clearChartData();
    void clearEnvChartData();

signals:
    void stateChanged(const MeasurementChartState& state);

private:
    void publish(MeasurementChartState state);

    std::function<std::int64_t()> m_clock;
    TelemetryRepository m_telemetry;
    MeasurementChartState m_state;
    quint64 m_queryGeneration = 0;
    bool m_closed = false;
};
