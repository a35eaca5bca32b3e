#pragma once

#include "core/async/call_scope.h"
#include "platform/monitoring_point.h"
#include "ui/projects/logic/point_telemetry_rules.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brenmor_client {
class ThingsboardClient;
class TelemetrySubscriber;
struct SubscriptionUpdate;
} // namespace brenmor_client

// What a point data page asks for: realtime or history, the realtime window, the history
// preset ("3d", "7d", "30d", "90d", "custom") with the custom range, and the aggregation.
struct PointTelemetrySettings {
    PointViewMode mode = PointViewMode::realtime;
    RealtimeMode realtimeMode = RealtimeMode::latest;
    QString preset = QStringLiteral("3d");
    QDateTime customStart;
    QDateTime customEnd;
    PointAggregation aggregation = PointAggregation::average;
    std::int64_t intervalMs = 2 * 3600 * 1000;
};

// The data side of a point data page: the series of the selected points for one metric,
// from history requests (all points at once) or from one live subscription per point.
// Every reload clears first and raises both counters, so an answer of an older request
// and a live event of an older subscription are dropped. Live values are collected in
// buffers and reach the series at most once per flush interval.
class PointTelemetry : public QObject {
    Q_OBJECT

public:
    enum class Problem { historyFailed, subscriptionFailed, connectionFailed, reconnected };
    Q_ENUM(Problem)

    explicit PointTelemetry(brenmor_client::ThingsboardClient& client, QObject* parent = nullptr);
    ~PointTelemetry() override;

    void setSettings(PointTelemetrySettings settings) { m_settings = std::move(settings); }
    const PointTelemetrySettings& settings() const { return m_settings; }
    // The selected points in the project's order and the metric the user picked.
    void setSelection(std::vector<brenmor_client::MonitoringPoint> selected, std::optional<QString> metric);
    const std::vector<brenmor_client::MonitoringPoint>& selected() const { return m_selected; }

    // Brings the series in line with the selection, the metric and the settings.
    void reload();
    // The realtime window changed while live values are shown: filters again without
    // new subscriptions.
    void refilter();
    // Ends every request and subscription; the metric becomes `metric`.
    void clear(std::optional<QString> metric = std::nullopt, bool notify = true);

    const PointSeries& series() const { return m_series; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& metric() const { return m_metric; }
    const std::optional<TelemetryQueryParams>& lastQuery() const { return m_lastQuery; }
    // The interval the shown aggregated history was asked with: the chosen one, or a
    // coarser one where the range holds too many of the chosen (kMaxAggregationIntervals).
    // None for live values and for history without aggregation.
    const std::optional<std::int64_t>& intervalUsedMs() const { return m_intervalUsedMs; }
    const TelemetryGenerations& generations() const { return m_generations; }

    // The clock (tests set their own) and the flush interval.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    static constexpr int kFlushMs = 400;

signals:
    // The series, the loading flag, the metric or the last query changed.
    void changed();
    // Something the user is told about; `detail` is the platform's message or error.
    void problem(PointTelemetry::Problem problem, const QString& detail);

private:
    QCoro::Task<> loadHistory(QString metric);
    void subscribe(const QString& metric);
    void onLiveUpdate(std::uint64_t generation, const QString& pointId, const QString& pointKey, const QString& metric,
        const brenmor_client::SubscriptionUpdate& update);
    void scheduleFlush(std::uint64_t generation);

    brenmor_client::ThingsboardClient& m_client;
    PointTelemetrySettings m_settings;
    std::vector<brenmor_client::MonitoringPoint> m_selected;
    std::optional<QString> m_metric;
    PointSeries m_series;
    bool m_loading = false;
    std::optional<TelemetryQueryParams> m_lastQuery;
    std::optional<std::int64_t> m_intervalUsedMs;
    TelemetryGenerations m_generations;
    LiveBuffers m_buffers;
    std::vector<std::shared_ptr<brenmor_client::TelemetrySubscriber>> m_subscribers;
    QTimer m_flushTimer;
    bool m_flushPending = false;
    std::uint64_t m_flushGeneration = 0;
    CallScope m_calls;
};
