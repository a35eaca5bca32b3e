/*
 * Turns the chart holder's state into the rows, title and series of the data view, and holds a few
 * small decisions of the device page. overviewChartInput picks the displacement or the environment
 * path by chart type. Both paths deliver rows newest first; live data is cut to a window that ends
 * at nowMs, while history is taken without a time limit. The functions keep no state between
 * calls, and the caller passes in the current time.
 */
#include "ui/device_home/logic/overview_rules.h"

#include "model/device_spec.h"
#include "ui/device_home/logic/data_series.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace {

// The bound is exclusive for the callers, which test with >. A range of 60 s at nowMs 100000 gives
// 40000: a record at 40000 is left out, one at 40001 is shown. Without a range the start is nowMs
// itself, so just records stamped later pass.
qint64 windowStart(const ChartQueryData1& query, qint64 nowMs)
{
    const qint64 duration = query.rangeDuration ? std::chrono::milliseconds(*query.rangeDuration).count() : 0;
    return nowMs - duration;
}

// Rows of records, newest first, each record's values under their keys.
DataRows rowsOf(QList<const ChartRecord*> records, const QList<Field>& series)
{
    const auto newerFirst = [](const ChartRecord* a, const ChartRecord* b) { return a->timestamp > b->timestamp; };
    // Input that is already in order skips the sort. The stable sort keeps records with equal
    // times in the order they came.
    if (!std::is_sorted(records.begin(), records.end(), newerFirst)) {
        std::stable_sort(records.begin(), records.end(), newerFirst);
    }
    DataRows rows;
    rows.reserve(static_cast<int>(records.size()));
    for (const ChartRecord* record : records) {
        const int row = rows.addRow(record->timestamp);
        const Json& values = record->values.json();
        for (const Field& field : series) {
            auto it = values.find(field.key.toStdString());
            // A record without this key still gets its row; the cell is simply not set.
            if (it != values.end()) {
                rows.setValue(row, field.key, DataValue::fromJson(*it));
            }
        }
    }
    return rows;
}

// Carries a live value over without changing its kind, so an integer stays an integer; a value of
// kind none becomes a default DataValue.
DataValue dataValueOf(const LiveValue& value)
{
    switch (value.kind()) {
    case LiveValue::Kind::integer:
        return DataValue::integer(value.integerValue());
    case LiveValue::Kind::real:
        return DataValue::real(value.realValue());
    case LiveValue::Kind::other:
        return DataValue::fromJson(value.json());
    case LiveValue::Kind::none:
        break;
    }
    return {};
}

bool isCelsius(const Field& field)
{
    return field.unit == QStringLiteral("°C");
}

// Every series key holds a number, and every "°C" number is above -273.
bool environmentRecordShown(const ChartRecord& record, const QList<Field>& series)
{
    const Json& values = record.values.json();
    if (!values.is_object()) {
        return false;
    }
    for (const Field& field : series) {
        auto it = values.find(field.key.toStdString());
        // A JSON null is not a number, so one null reading drops the whole record, not just its
        // cell.
        if (it == values.end() || !it->is_number()) {
            return false;
        }
        // The bound is exclusive: -273.0 is refused and -272.9 accepted. Written as a negated
        // comparison so that NaN, which fails every comparison, is refused too.
        if (isCelsius(field) && !(it->get<double>() > -273.0)) {
            return false;
        }
    }
    return true;
}

} // namespace

DataRows displacementRows(const MeasurementChartState& state, qint64 nowMs)
{
    const ChartQueryData1& query = state.chartQuery;
    const QList<Field> series = displacementSeries().series;
    if (!query.isRealtime) {
        QList<const ChartRecord*> records;
        records.reserve(state.historyData.size());
        for (const ChartRecord& r : state.historyData) {
            // The list points into the state's own records, so the state must stay unchanged until
            // rowsOf has copied the values.
            records.append(&r);
        }
        return rowsOf(records, series);
    }
    DataRows rows;
    // Live points are stored per target, so without one there is nothing to look up. The history
    // path above does not need a target.
    if (!query.targetId) {
        return rows;
    }
    const LiveSeries* points = state.chartData ? state.chartData->series(*query.targetId) : nullptr;
    if (!points) {
        return rows;
    }
    const qint64 from = windowStart(query, nowMs);
    // Live points arrive in time order: walk from the newest back to the window start.
    std::vector<int> shown;
    shown.reserve(static_cast<std::size_t>(points->size()));
    // The walk does not stop at the first point outside the window, so a newer point that arrived
    // out of order is still found.
    for (int i = points->size() - 1; i >= 0; --i) {
        if (points->timestamp(i) > from) {
            shown.push_back(i);
        }
    }
    const auto newerFirst = [points](int a, int b) { return points->timestamp(a) > points->timestamp(b); };
    // Usually the backward walk is already in order. Timestamps 1, 3, 2 are collected as 2, 3, 1
    // and need the sort to become 3, 2, 1.
    if (!std::is_sorted(shown.begin(), shown.end(), newerFirst)) {
        std::stable_sort(shown.begin(), shown.end(), newerFirst);
    }
    // Built by column: a live chart is rebuilt at every frame.
    QList<qint64> times;
    QList<DataValue> xs;
    QList<DataValue> ys;
    times.reserve(static_cast<qsizetype>(shown.size()));
    xs.reserve(times.capacity());
    ys.reserve(times.capacity());
    // The three lists grow together: index n must mean the same sample in the times and in both
    // columns.
    for (const int i : shown) {
        times.append(points->timestamp(i));
        xs.append(dataValueOf(points->sigmaX(i)));
        ys.append(dataValueOf(points->sigmaY(i)));
    }
    if (times.isEmpty()) {
        return rows;
    }
    QHash<QString, QList<DataValue>> columns;
    // The live path spells out its column keys, whereas history takes them from
    // displacementSeries(). A renamed key has to be changed in both places.
    columns.insert(QStringLiteral("sigmaX"), std::move(xs));
    columns.insert(QStringLiteral("sigmaY"), std::move(ys));
    return DataRows(std::move(times), std::move(columns));
}

DataRows environmentRows(const MeasurementChartState& state, MeasurementMetricGroup group, qint64 nowMs)
{
    const ChartQueryData1& query = state.chartQuery;
    const QList<Field> series = metricGroupSeries(group).series;
    QList<const ChartRecord*> records;
    if (query.isRealtime) {
        const qint64 from = windowStart(query, nowMs);
        for (const ChartRecord& r : state.envChartData) {
            // The window applies to live records alone; the number check applies to live and
            // history records alike.
            if (r.timestamp > from && environmentRecordShown(r, series)) {
                records.append(&r);
            }
        }
    } else {
        for (const ChartRecord& r : state.historyData) {
            if (environmentRecordShown(r, series)) {
                records.append(&r);
            }
        }
    }
    return rowsOf(records, series);
}

DataViewInput overviewChartInput(const MeasurementChartState& state, qint64 nowMs, std::function<void()> clearChartData,
    std::function<void()> clearEnvChartData)
{
    const ChartQueryData1& query = state.chartQuery;
    DataViewInput input;
    input.isRealtime = query.isRealtime;
    if (query.chartType == MeasurementType::displacement) {
        const SeriesSet set = displacementSeries();
        input.rows = displacementRows(state, nowMs);
        input.title = set.title;
        input.series = set.series;
        input.refreshAction = std::move(clearChartData);
        return input;
    }
    // The query's own group wins, then the default group of its chart type; temperature is the
    // last resort when neither exists.
    const MeasurementMetricGroup group = query.chartMetricGroup.value_or(
        defaultMetricGroup(query.chartType).value_or(MeasurementMetricGroup::environmentTemperature));
    const SeriesSet set = metricGroupSeries(group);
    input.rows = environmentRows(state, group, nowMs);
    input.title = set.title;
    input.series = set.series;
    // Just one of the two clear actions ends up in the input, the one that matches the rows shown;
    // the other is dropped.
    input.refreshAction = std::move(clearEnvChartData);
    return input;
}

bool measurementButtonStarts(const std::optional<WyDeviceAttribute>& attributes)
{
    return attributes && attributes->wyDeviceStatus == WyDeviceStatus::idle;
}

bool canSynchronize(const QString& baseUrl)
{
    return !baseUrl.isEmpty();
}

std::optional<ChartQueryData1> firstTargetQuery(const ChartQueryData1& openingQuery, const QList<Target>& targets)
{
    // The order of the tests matters: first() may not be called on an empty list. Just the first
    // entry is looked at, so a first target without an id gives no query even if later ones have
    // an id.
    if (openingQuery.targetId || targets.isEmpty() || targets.first().targetId.isEmpty()) {
        return std::nullopt;
    }
    return openingQuery.copyWith({.targetId = targets.first().targetId});
}

bool warnsAboutModel(const QString& model)
{
    // Upper-casing makes the lookup ignore case: "ab1" is looked up as "AB1".
    return model.isEmpty() || !DeviceSpec::isKnownModel(model.toUpper());
}
