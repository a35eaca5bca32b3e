#pragma once

#include "core/json.h"
#include "core/telemetry_csv_row.h"
#include "platform/monitoring_point.h"
#include "platform/telemetry_values.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

// The rules of a project's point data page that need no display: which metric is shown,
// which range a history request asks for, how values become series, and the counters
// that let a newer reload supersede every older answer and live event.

enum class PointViewMode { realtime, history };
enum class RealtimeMode { latest, last1Min, last3Min };
enum class PointAggregation { none, average, max, min };

brenmor_client::Aggregation platformAggregation(PointAggregation aggregation);

// One value of one point: milliseconds since the epoch, the value and the point's key.
struct TelemetryPoint {
    std::int64_t ts = 0;
    double value = 0;
    QString pointKey;

    bool operator==(const TelemetryPoint&) const = default;
};

// A history request's range in milliseconds.
struct TelemetryQueryParams {
    std::int64_t startTs = 0;
    std::int64_t endTs = 0;

    bool isWithinOneDay() const { return endTs - startTs <= 86400000; }
    bool operator==(const TelemetryQueryParams&) const = default;
};

using PointSeries = std::map<QString, std::vector<TelemetryPoint>>; // by point id

// The platform refuses an aggregated read of more intervals than this (its default
// limit): the range divided by max(interval, 1 s), in whole intervals.
inline constexpr std::int64_t kMaxAggregationIntervals = 700;
// The interval an aggregated read of `range` is sent with: `chosenMs` when the range
// holds at most kMaxAggregationIntervals of it; otherwise the smallest of `offeredMs`
// (in ascending order) that fits; past the largest, the range divided by the limit,
// rounded up to a whole minute.
std::int64_t fittingIntervalMs(
    std::int64_t chosenMs, const TelemetryQueryParams& range, std::span<const std::int64_t> offeredMs);

// The metric codes of the points, trimmed, empty ones dropped.
std::set<QString> availableMetrics(const std::vector<brenmor_client::MonitoringPoint>& points);
// The selected metric (trimmed) when the points offer it, else the first metric of the
// points in their order, else none.
std::optional<QString> resolveMetric(
    const std::optional<QString>& selected, const std::vector<brenmor_client::MonitoringPoint>& points);

// The range of a preset ("3d", "7d", "30d", "90d"; any other text but "custom" is 3
// days): from local midnight (days - 1) days before today up to now. "custom" orders
// the two given times.
TelemetryQueryParams historyRange(
    const QString& preset, const QDateTime& customStart, const QDateTime& customEnd, const QDateTime& now);

// The point's label; with " (" + the first 8 characters of its id + ")" when another of
// the selected points has the same label.
QString uniquePointKey(
    const brenmor_client::MonitoringPoint& point, const std::vector<brenmor_client::MonitoringPoint>& selected);

// A number as itself, a flag or "true"/"false" as 1 or 0, a text holding a finite number
// as that number; anything else gives none.
std::optional<double> parseNumericValue(const brenmor_client::KvValue& value);
std::optional<double> parseNumericValue(const Json& value);

// The values of `metric` in a history answer as one point's series, oldest first;
// values that are not numbers are dropped.
std::vector<TelemetryPoint> historySeries(
    const std::vector<brenmor_client::TsKvEntry>& entries, const QString& metric, const QString& pointKey);

// Everything received live, at most kLiveBufferLimit values per point (oldest dropped).
class LiveBuffers {
public:
    static constexpr std::size_t kLiveBufferLimit = 3000;

    // Appends one update's values of a point (ts, raw value), dropping non-numbers.
    // Answers whether anything was appended.
    bool append(
        const QString& pointId, const QString& pointKey, const std::vector<std::pair<std::int64_t, Json>>& values);
    // The values no older than the mode's window before `nowMs`, in buffer order.
    PointSeries filtered(RealtimeMode mode, std::int64_t nowMs) const;
    void clear() { m_buffers.clear(); }
    std::size_t size(const QString& pointId) const;

private:
    std::map<QString, std::deque<TelemetryPoint>> m_buffers;
};

// The two counters of a reload: each clear raises both, and an answer or live event is
// used only when the number it was started with is still the current one.
class TelemetryGenerations {
public:
    void clear()
    {
        ++m_history;
        ++m_live;
    }
    std::uint64_t history() const { return m_history; }
    std::uint64_t live() const { return m_live; }
    bool historyCurrent(std::uint64_t noted) const { return noted == m_history; }
    bool liveCurrent(std::uint64_t noted) const { return noted == m_live; }

private:
    std::uint64_t m_history = 0;
    std::uint64_t m_live = 0;
};

// The rows of a point CSV: every value of the shown series, by time and then by point
// key, under `metric`; exactly what is shown (nothing is asked again).
QList<TelemetryCsvRow> pointCsvRows(const PointSeries& series, const QString& metric);
