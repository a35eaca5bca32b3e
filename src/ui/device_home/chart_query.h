#pragma once

#include "model/measurement_metric_group.h"
#include "model/measurement_type.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// How history rows are reduced per interval, in the order the query row offers them.
enum class ChartQueryFilter { none, average, max, min, first, last };

// The chart query as the query row reads and edits it. The chart state holder keeps the
// query; the row renders the holder's current query and hands every change back.
struct ChartQueryValue {
    MeasurementType chartType = MeasurementType::displacement;
    std::optional<MeasurementMetricGroup> chartMetricGroup;
    bool isRealtime = true;
    std::optional<std::chrono::seconds> rangeDuration;
    QDateTime startTime;
    QDateTime endTime;
    std::optional<QString> targetId;
    ChartQueryFilter filterMethod = ChartQueryFilter::none;
    qint64 groupTime = 60000;
    qint64 maxDataCount = 3000;

    bool operator==(const ChartQueryValue&) const = default;

    // The first query of a device page: live displacement over the last 10 minutes.
    static ChartQueryValue initial(const QDateTime& now);
    // A copy of another chart type: a metric group that is absent or belongs to another
    // type becomes the type's default.
    ChartQueryValue withChartType(MeasurementType type) const;
};

// The metric group a chart type starts with (displacement has none).
std::optional<MeasurementMetricGroup> defaultMetricGroup(MeasurementType type);

// Choice lists, labelled in the active language.
struct DataTypeItem {
    QString label;
    MeasurementType type;
};
struct MetricGroupItem {
    QString label;
    MeasurementMetricGroup group;
};
struct TimeOption {
    QString label;
    std::optional<std::chrono::seconds> duration; // none: "Customize"
};
struct IntervalOption {
    QString label;
    qint64 milliseconds;
};

QList<DataTypeItem> getDataTypeList();
QList<MetricGroupItem> getMetricGroupList(MeasurementType type);
QList<TimeOption> getRealTimeOptions();
QList<TimeOption> getHistoryTimeOptions();
QList<IntervalOption> getIntervalOptions();
QList<ChartQueryFilter> allChartQueryFilters();
QString filterLabel(ChartQueryFilter filter);
QString filterName(ChartQueryFilter filter); // "none", "average", ...
