/*
 * Builds the chart query's first value and its changed copies, keeping the metric group in line
 * with the chart type.
 */
#include "state/chart_query_data.h"

using namespace std::chrono_literals;

ChartQueryData1 ChartQueryData1::initial(const QDateTime& now)
{
    ChartQueryData1 query;
    // The length and the two times describe the same 600 s; change them together.
    query.rangeDuration = 600s;
    query.endTime = now;
    query.startTime = now.addSecs(-600);
    return query;
}

ChartQueryData1 ChartQueryData1::copyWith(const Changes& changes) const
{
    ChartQueryData1 q = *this;
    if (changes.chartType) {
        q.chartType = *changes.chartType;
    }
    if (changes.chartMetricGroup) {
        q.chartMetricGroup = changes.chartMetricGroup;
    }
    // Runs after both the type and the group are applied. Switching from environment to
    // deviceStatus without naming a group thus replaces environmentTemperature with
    // deviceTemperature.
    if (!q.chartMetricGroup || !belongsTo(*q.chartMetricGroup, q.chartType)) {
        q.chartMetricGroup = defaultMetricGroup(q.chartType);
    }
    if (changes.isRealtime) {
        q.isRealtime = *changes.isRealtime;
    }
    if (changes.startTime) {
        q.startTime = *changes.startTime;
    }
    if (changes.endTime) {
        q.endTime = *changes.endTime;
    }
    // An absent change means "keep", so a target once set can be replaced here but not cleared.
    if (changes.targetId) {
        q.targetId = changes.targetId;
    }
    if (changes.filterMethod) {
        q.filterMethod = *changes.filterMethod;
    }
    if (changes.groupTime) {
        q.groupTime = *changes.groupTime;
    }
    if (changes.maxDataCount) {
        q.maxDataCount = *changes.maxDataCount;
    }
    return q;
}

std::optional<MeasurementMetricGroup> defaultMetricGroup(MeasurementType type)
{
    switch (type) {
    case MeasurementType::environment:
        return MeasurementMetricGroup::environmentTemperature;
    case MeasurementType::deviceStatus:
        return MeasurementMetricGroup::deviceTemperature;
    case MeasurementType::ambientLight:
        return MeasurementMetricGroup::ambientIlluminance;
    // Displacement has no metric group, so it falls through to the empty result.
    case MeasurementType::displacement:
        break;
    }
    return std::nullopt;
}
