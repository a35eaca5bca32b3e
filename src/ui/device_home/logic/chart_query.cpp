/*
 * Builds the choice lists and the filter names for the chart query controls. Labels are read from
 * AppL10n at each call, so a list built earlier keeps its old language until it is fetched again.
 * Time spans are in seconds, while grouping intervals are in milliseconds.
 */
#include "ui/device_home/logic/chart_query.h"

#include "app/l10n/app_l10n.h"

using namespace std::chrono_literals;

QList<DataTypeItem> getDataTypeList()
{
    const AppL10n& t = AppL10n::current();
    return {{t.dataTypeDisplacement(), MeasurementType::displacement},
        {t.dataTypeEnvironment(), MeasurementType::environment},
        {t.dataTypeDeviceStatus(), MeasurementType::deviceStatus},
        {t.dataTypeAmbientLight(), MeasurementType::ambientLight}};
}

// The order matters: ChartQueryRowModel::shownMetricGroup falls back to the first entry when the
// query's group doesn't belong to the type.
QList<MetricGroupItem> getMetricGroupList(MeasurementType type)
{
    const AppL10n& t = AppL10n::current();
    switch (type) {
    case MeasurementType::environment:
        return {{t.metricTemperature(), MeasurementMetricGroup::environmentTemperature},
            {t.metricHumidity(), MeasurementMetricGroup::environmentHumidity},
            {t.metricPressure(), MeasurementMetricGroup::environmentPressure}};
    case MeasurementType::deviceStatus:
        return {{t.metricTemperature(), MeasurementMetricGroup::deviceTemperature},
            {t.metricVoltage(), MeasurementMetricGroup::deviceVoltage}};
    case MeasurementType::ambientLight:
        return {{t.metricIlluminance(), MeasurementMetricGroup::ambientIlluminance},
            {t.metricRawChannel(), MeasurementMetricGroup::ambientRawChannel}};
    // Displacement has no groups to choose from and gets the empty list.
    case MeasurementType::displacement:
        break;
    }
    return {};
}

// A tag is shown as selected by comparing its duration with the query's, so two entries with equal
// durations would light up together.
QList<TimeOption> getRealTimeOptions()
{
    const AppL10n& t = AppL10n::current();
    return {{t.span1Minute(), 60s}, {t.span5Minutes(), 300s}, {t.span10Minutes(), 600s}, {t.span30Minutes(), 1800s},
        {t.span1Hour(), 3600s}, {t.span6Hours(), 21600s}, {t.span12Hours(), 43200s}};
}

QList<TimeOption> getHistoryTimeOptions()
{
    const AppL10n& t = AppL10n::current();
    // Seconds, for example 7 days is 7 * 86400 = 604800. The last entry has no duration: picking
    // it leaves the query's start and end times as they are.
    return {{t.span1Hour(), 3600s}, {t.span1Day(), 86400s}, {t.span3Days(), 259200s}, {t.span7Days(), 604800s},
        {t.span30Days(), 2592000s}, {t.span90Days(), 7776000s}, {t.customizeRange(), std::nullopt}};
}

QList<IntervalOption> getIntervalOptions()
{
    const AppL10n& t = AppL10n::current();
    // Milliseconds, because pickInterval copies the number into groupTime unchanged: 2 hours is 2
    // * 3600 * 1000 = 7200000.
    return {{t.span1Minute(), 60000}, {t.span5Minutes(), 300000}, {t.span2Hours(), 7200000}, {t.span5Hours(), 18000000},
        {t.span10Hours(), 36000000}, {t.span12Hours(), 43200000}, {t.span1Day(), 86400000}};
}

QList<FilterMethod> allFilterMethods()
{
    return {FilterMethod::none, FilterMethod::average, FilterMethod::max, FilterMethod::min, FilterMethod::first,
        FilterMethod::last};
}

QString filterLabel(FilterMethod filter)
{
    const AppL10n& t = AppL10n::current();
    switch (filter) {
    case FilterMethod::none:
        return t.filterNone();
    case FilterMethod::average:
        return t.filterAverage();
    case FilterMethod::max:
        return t.filterMax();
    case FilterMethod::min:
        return t.filterMin();
    case FilterMethod::first:
        return t.filterFirst();
    case FilterMethod::last:
        break;
    }
    return t.filterLast();
}

// Fixed names that don't follow the active language, unlike filterLabel.
QString filterName(FilterMethod filter)
{
    switch (filter) {
    case FilterMethod::none:
        return QStringLiteral("none");
    case FilterMethod::average:
        return QStringLiteral("average");
    case FilterMethod::max:
        return QStringLiteral("max");
    case FilterMethod::min:
        return QStringLiteral("min");
    case FilterMethod::first:
        return QStringLiteral("first");
    case FilterMethod::last:
        break;
    }
    return QStringLiteral("last");
}
