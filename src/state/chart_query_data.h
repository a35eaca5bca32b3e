#pragma once

#include "model/measurement_metric_group.h"
#include "model/measurement_type.h"
#include "storage/filter_method.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

// The chart query of the device page: what the overview's chart shows (live data of
// the last `rangeDuration`, or history between `startTime` and `endTime`), shared by
// the chart state holder, the overview tab and the chart query row.
struct ChartQueryData1 {
    MeasurementType chartType = MeasurementType::displacement;
    // The metric group of a non-displacement type (see defaultMetricGroup).
    std::optional<MeasurementMetricGroup> chartMetricGroup {};
    bool isRealtime = true;
    // The length of the chosen live window or history range.
    std::optional<std::chrono::seconds> rangeDuration {};
    QDateTime startTime {};
    QDateTime endTime {};
    // The target whose displacement is shown.
    std::optional<QString> targetId {};
    FilterMethod filterMethod = FilterMethod::none;
    std::int64_t groupTime = 60000; // ms, the aggregation interval
    std::int64_t maxDataCount = 3000;

    bool operator==(const ChartQueryData1&) const = default;

    // The first query of a device page: live displacement over the 600 s before `now`.
    static ChartQueryData1 initial(const QDateTime& now);

    // Changes of copyWith; a change left out keeps the field. `rangeDuration` is
    // always carried over.
    struct Changes {
        std::optional<MeasurementType> chartType {};
        std::optional<MeasurementMetricGroup> chartMetricGroup {};
        std::optional<bool> isRealtime {};
        std::optional<QDateTime> startTime {};
        std::optional<QDateTime> endTime {};
        std::optional<QString> targetId {};
        std::optional<FilterMethod> filterMethod {};
        std::optional<std::int64_t> groupTime {};
        std::optional<std::int64_t> maxDataCount {};
    };
    // The copy's metric group is the given one, else the current one; when that is
    // absent or does not belong to the copy's chart type it becomes the type's default.
    ChartQueryData1 copyWith(const Changes& changes) const;
    ChartQueryData1 withChartType(MeasurementType type) const { return copyWith({.chartType = type}); }
};

Q_DECLARE_METATYPE(ChartQueryData1)

// The metric group a chart type starts with: environment temperature, device
// temperature, ambient illuminance; none for displacement.
std::optional<MeasurementMetricGroup> defaultMetricGroup(MeasurementType type);
