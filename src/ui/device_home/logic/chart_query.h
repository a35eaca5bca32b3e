#pragma once

#include "model/measurement_metric_group.h"
#include "model/measurement_type.h"
#include "state/chart_query_data.h"
#include "storage/filter_method.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The chart query itself (ChartQueryData1, with its filter methods FilterMethod and
// the default metric group of each chart type) is the chart state holder's.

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
QList<FilterMethod> allFilterMethods();
QString filterLabel(FilterMethod filter);
QString filterName(FilterMethod filter); // "none", "average", ...
