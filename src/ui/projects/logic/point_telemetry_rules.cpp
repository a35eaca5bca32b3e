/*
 * Computes what a point data page asks for and shows, sending no request or signal itself.
 * resolveMetric and historyRange settle the metric and the time span, and platformAggregation and
 * fittingIntervalMs shape an aggregated read. historySeries and LiveBuffers::append turn stored
 * and live values into numbers through the two parseNumericValue overloads, which share
 * numberFromText, so texts are judged alike on both paths. The results are TelemetryPoint lists,
 * which pointCsvRows merges into rows. The current time comes in as an argument, and only
 * LiveBuffers keeps anything between calls.
 */
#include "ui/projects/logic/point_telemetry_rules.h"

#include <nlohmann/json.hpp>

#include <QTimeZone>

#include <algorithm>
#include <cmath>

using brenmor_client::MonitoringPoint;

brenmor_client::Aggregation platformAggregation(PointAggregation aggregation)
{
    switch (aggregation) {
    case PointAggregation::none:
        return brenmor_client::Aggregation::NONE;
    case PointAggregation::average:
        return brenmor_client::Aggregation::AVG;
    case PointAggregation::max:
        return brenmor_client::Aggregation::MAX;
    case PointAggregation::min:
        // Leaving the switch here gives every path a return value; a number outside the enum would
        // also end as MIN.
        break;
    }
    return brenmor_client::Aggregation::MIN;
}

namespace {

bool fitsIntervalLimit(std::int64_t intervalMs, std::int64_t rangeMs)
{
    // The division drops the remainder, so 700.9 intervals still pass as 700. Intervals below a
    // second count as one second: 200 ms over 700 seconds gives 700, not 3500. Zero or a negative
    // interval never fits.
    return intervalMs > 0 && rangeMs / std::max<std::int64_t>(intervalMs, 1000) <= kMaxAggregationIntervals;
}

} // namespace

std::int64_t fittingIntervalMs(
    std::int64_t chosenMs, const TelemetryQueryParams& range, std::span<const std::int64_t> offeredMs)
{
    // A reversed range counts as empty, which any positive interval fits.
    const std::int64_t rangeMs = std::max<std::int64_t>(0, range.endTs - range.startTs);
    if (fitsIntervalLimit(chosenMs, rangeMs)) {
        return chosenMs;
    }
    // For 90 days, a chosen 2 hours means 1080 intervals. With offers of 1, 3 and 6 hours the
    // counts are 2160, 720 and 360, so 6 hours is returned. The first match is the smallest only
    // because the offers ascend.
    for (const std::int64_t offered : offeredMs) {
        if (fitsIntervalLimit(offered, rangeMs)) {
            return offered;
        }
    }
    constexpr std::int64_t minute = 60'000;
    // Both divisions round up, so the count cannot exceed the limit. A range of 100,000,000 ms
    // gives 142,858 ms per interval, then 180,000 ms, which is 555 intervals.
    const std::int64_t perInterval = (rangeMs + kMaxAggregationIntervals - 1) / kMaxAggregationIntervals;
    return (perInterval + minute - 1) / minute * minute;
}

std::set<QString> availableMetrics(const std::vector<MonitoringPoint>& points)
{
    std::set<QString> metrics;
    for (const auto& point : points) {
        for (const auto& field : point.fields) {
            const QString code = field.trimmed();
            if (!code.isEmpty()) {
                metrics.insert(code);
            }
        }
    }
    return metrics;
}

std::optional<QString> resolveMetric(const std::optional<QString>& selected, const std::vector<MonitoringPoint>& points)
{
    if (selected) {
        const QString code = selected->trimmed();
        // The set holds trimmed codes, so the pick has to be trimmed before the lookup.
        if (!code.isEmpty() && availableMetrics(points).count(code) != 0) {
            return code;
        }
    }
    // The points are walked again because the set is sorted and has lost their order: fields "b",
    // "a" must give "b", not "a".
    for (const auto& point : points) {
        for (const auto& field : point.fields) {
            if (!field.trimmed().isEmpty()) {
                return field.trimmed();
            }
        }
    }
    return std::nullopt;
}

TelemetryQueryParams historyRange(
    const QString& preset, const QDateTime& customStart, const QDateTime& customEnd, const QDateTime& now)
{
    if (preset == QStringLiteral("custom")) {
        const std::int64_t a = customStart.toMSecsSinceEpoch();
        const std::int64_t b = customEnd.toMSecsSinceEpoch();
        // Times entered in reverse are swapped, so the start never lies after the end.
        return {std::min(a, b), std::max(a, b)};
    }
    int days = 3;
    if (preset == QStringLiteral("7d")) {
        days = 7;
    } else if (preset == QStringLiteral("30d")) {
        days = 30;
    } else if (preset == QStringLiteral("90d")) {
        days = 90;
    }
    const QDateTime local = now.toLocalTime();
    const QDateTime midnight(local.date(), QTime(0, 0), local.timeZone());
    // Today counts as one of the days: at 15:00 on 10 June, "3d" starts at 00:00 on 8 June. The
    // product needs 64 bits, as 29 days are already 2,505,600,000 ms, more than a 32-bit int
    // holds.
    const std::int64_t start = midnight.toMSecsSinceEpoch() - std::int64_t(days - 1) * 24 * 3600 * 1000;
    return {start, now.toMSecsSinceEpoch()};
}

QString uniquePointKey(const MonitoringPoint& point, const std::vector<MonitoringPoint>& selected)
{
    const auto same = std::count_if(
        selected.begin(), selected.end(), [&](const MonitoringPoint& other) { return other.label == point.label; });
    // The count includes the point itself when it is among the selected, hence more than one. Two
    // points labelled "North" become, for example, "North (1a2b3c4d)" and "North (5e6f7a8b)".
    if (same > 1) {
        return point.label + QStringLiteral(" (") + point.id.id().left(8) + QStringLiteral(")");
    }
    return point.label;
}

namespace {

std::optional<double> numberFromText(const QString& text)
{
    // The two words must match exactly, in lower case and without spaces; only the number below is
    // trimmed.
    if (text == QStringLiteral("true")) {
        return 1.0;
    }
    if (text == QStringLiteral("false")) {
        return 0.0;
    }
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<double> parseNumericValue(const brenmor_client::KvValue& value)
{
    if (const auto* text = std::get_if<QString>(&value)) {
        return numberFromText(*text);
    }
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        // Whole numbers beyond 2^53 may be rounded by this conversion.
        return static_cast<double>(*whole);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return std::isfinite(*real) ? std::optional<double>(*real) : std::nullopt;
    }
    // Flags are the one alternative left; if KvValue gained another type, std::get would throw
    // here.
    return std::get<bool>(value) ? 1.0 : 0.0;
}

std::optional<double> parseNumericValue(const Json& value)
{
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? 1.0 : 0.0;
    }
    if (value.is_string()) {
        return numberFromText(toQString(value.get<std::string>()));
    }
    // Null, arrays and objects end here, including the null that stands for a live update without
    // a value.
    return std::nullopt;
}

std::vector<TelemetryPoint> historySeries(
    const std::vector<brenmor_client::TsKvEntry>& entries, const QString& metric, const QString& pointKey)
{
    std::vector<TelemetryPoint> series;
    for (const auto& entry : entries) {
        if (entry.getKey() != metric) {
            continue;
        }
        if (auto value = parseNumericValue(entry.getValue())) {
            series.push_back({entry.ts, *value, pointKey});
        }
    }
    // Sorting is stable, so entries with equal timestamps keep the order of the answer.
    std::stable_sort(
        series.begin(), series.end(), [](const TelemetryPoint& a, const TelemetryPoint& b) { return a.ts < b.ts; });
    return series;
}

bool LiveBuffers::append(
    const QString& pointId, const QString& pointKey, const std::vector<std::pair<std::int64_t, Json>>& values)
{
    if (values.empty()) {
        return false;
    }
    // Creates the buffer even if every value turns out not to be a number, so the point then shows
    // up in filtered with an empty series.
    auto& buffer = m_buffers[pointId];
    bool appended = false;
    for (const auto& [ts, raw] : values) {
        if (auto value = parseNumericValue(raw)) {
            buffer.push_back({ts, *value, pointKey});
            appended = true;
        }
    }
    // Trimmed after the whole batch: 2990 stored values plus 20 new ones lose the 10 at the front.
    // Those are the earliest received, whatever their timestamps.
    while (buffer.size() > kLiveBufferLimit) {
        buffer.pop_front();
    }
    return appended;
}

PointSeries LiveBuffers::filtered(RealtimeMode mode, std::int64_t nowMs) const
{
    // Left unset for the latest mode, which keeps everything. At nowMs 200000 the one-minute
    // window starts at 140000, and a value exactly there is kept.
    std::optional<std::int64_t> limit;
    if (mode == RealtimeMode::last1Min) {
        limit = nowMs - 60000;
    } else if (mode == RealtimeMode::last3Min) {
        limit = nowMs - 180000;
    }
    PointSeries series;
    for (const auto& [id, buffer] : m_buffers) {
        // Made before filtering, so a point whose values are all too old keeps an empty entry.
        auto& out = series[id];
        out.reserve(buffer.size());
        for (const auto& point : buffer) {
            if (!limit || point.ts >= *limit) {
                out.push_back(point);
            }
        }
    }
    return series;
}

std::size_t LiveBuffers::size(const QString& pointId) const
{
    auto it = m_buffers.find(pointId);
    return it == m_buffers.end() ? 0 : it->second.size();
}

QList<TelemetryCsvRow> pointCsvRows(const PointSeries& series, const QString& metric)
{
    // Pointers avoid copying each sample; they stay valid because the series is not changed before
    // the rows are built.
    std::vector<const TelemetryPoint*> samples;
    for (const auto& [id, points] : series) {
        for (const auto& point : points) {
            samples.push_back(&point);
        }
    }
    std::stable_sort(samples.begin(), samples.end(), [](const TelemetryPoint* a, const TelemetryPoint* b) {
        // Samples of one moment are ordered by key, and those equal in both keep the map's order
        // by point id.
        return a->ts != b->ts ? a->ts < b->ts : a->pointKey < b->pointKey;
    });
    QList<TelemetryCsvRow> rows;
    rows.reserve(static_cast<qsizetype>(samples.size()));
    for (const TelemetryPoint* sample : samples) {
        rows.append(
            TelemetryCsvRow {sample->pointKey, metric, QDateTime::fromMSecsSinceEpoch(sample->ts), sample->value});
    }
    return rows;
}
