/*
 * Supplies the starting values, choices and labels for a chart query. A query begins with
 * initial(), and withChartType() derives a new one whose metric group suits the chosen measurement
 * type. The list functions pair each label with the value it selects, reading the label from the
 * current language at the time of the call, so a list has to be fetched again after a language
 * change.
 */
#include "ui/device_home/chart_query.h"

#include "app/l10n/app_l10n.h"

using namespace std::chrono_literals;

ChartQueryValue ChartQueryValue::initial(const QDateTime& now)
{
    ChartQueryValue q;
    // Duration and bounds must describe the same span. Both bounds come from one now, so 12:00:00
    // gives 11:50:00 to 12:00:00.
    q.rangeDuration = 600s;
    q.endTime = now;
    q.startTime = now.addSecs(-600);
    return q;
}

ChartQueryValue ChartQueryValue::withChartType(MeasurementType type) const
{
    ChartQueryValue q = *this;
    q.chartType = type;
    // A group that fits the new type is kept. Otherwise the default replaces it:
    // environmentHumidity under deviceStatus becomes deviceTemperature, unless belongsTo() accepts
    // it.
    if (!q.chartMetricGroup || !belongsTo(*q.chartMetricGroup, type)) {
        q.chartMetricGroup = defaultMetricGroup(type);
    }
    return q;
}

// Each default is the first entry of getMetricGroupList() for the same type; displacement has no
// group there and none here. Keep the two in step.
std::optional<MeasurementMetricGroup> defaultMetricGroup(MeasurementType type)
{
    switch (type) {
    case MeasurementType::environment:
        return MeasurementMetricGroup::environmentTemperature;
    case MeasurementType::deviceStatus:
        return MeasurementMetricGroup::deviceTemperature;
    case MeasurementType::ambientLight:
        return MeasurementMetricGroup::ambientIlluminance;
    case MeasurementType::displacement:
        break;
    }
    return std::nullopt;
}

QList<DataTypeItem> getDataTypeList()
{
    const AppL10n& t = AppL10n::current();
    return {{t.dataTypeDisplacement(), MeasurementType::displacement},
            {t.dataTypeEnvironment(), MeasurementType::environment},
            {t.dataTypeDeviceStatus(), MeasurementType::deviceStatus},
            {t.dataTypeAmbientLight(), MeasurementType::ambientLight}};
}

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
    case MeasurementType::displacement:
        break;
    }
    return {};
}

QList<TimeOption> getRealTimeOptions()
{
    const AppL10n& t = AppL10n::current();
    // Spans are in seconds. The 600s entry equals the duration set by initial().
    return {{t.span1Minute(), 60s},   {t.span5Minutes(), 300s}, {t.span10Minutes(), 600s}, {t.span30Minutes(), 1800s},
            {t.span1Hour(), 3600s},   {t.span6Hours(), 21600s}, {t.span12Hours(), 43200s}};
}

QList<TimeOption> getHistoryTimeOptions()
{
    const AppL10n& t = AppL10n::current();
    return {{t.span1Hour(), 3600s},      {t.span1Day(), 86400s},     {t.span3Days(), 259200s},
            {t.span7Days(), 604800s},    {t.span30Days(), 2592000s}, {t.span90Days(), 7776000s},
            {t.customizeRange(), std::nullopt}};
}

QList<IntervalOption> getIntervalOptions()
{
    const AppL10n& t = AppL10n::current();
    // These values are in milliseconds, unlike the time options above: five minutes is 300000 here
    // and 300s there.
    return {{t.span1Minute(), 60000},    {t.span5Minutes(), 300000}, {t.span2Hours(), 7200000},
            {t.span5Hours(), 18000000},  {t.span10Hours(), 36000000}, {t.span12Hours(), 43200000},
            {t.span1Day(), 86400000}};
}

QList<ChartQueryFilter> allChartQueryFilters()
{
    // Written out by hand, so a new filter must be added here as well as in filterLabel() and
    // filterName().
    return {ChartQueryFilter::none, ChartQueryFilter::average, ChartQueryFilter::max,
            ChartQueryFilter::min,  ChartQueryFilter::first,   ChartQueryFilter::last};
}

QString filterLabel(ChartQueryFilter filter)
{
    const AppL10n& t = AppL10n::current();
    switch (filter) {
    case ChartQueryFilter::none:
        return t.filterNone();
    case ChartQueryFilter::average:
        return t.filterAverage();
    case ChartQueryFilter::max:
        return t.filterMax();
    case ChartQueryFilter::min:
        return t.filterMin();
    case ChartQueryFilter::first:
        return t.filterFirst();
    case ChartQueryFilter::last:
        break;
    }
    // Also the answer for a value outside the enumeration, as in filterName().
    return t.filterLast();
}

// Fixed names that do not follow the language, in contrast to filterLabel(), so they can be
// compared across languages.
QString filterName(ChartQueryFilter filter)
{
    switch (filter) {
    case ChartQueryFilter::none:
        return QStringLiteral("none");
    case ChartQueryFilter::average:
        return QStringLiteral("average");
    case ChartQueryFilter::max:
        return QStringLiteral("max");
    case ChartQueryFilter::min:
        return QStringLiteral("min");
    case ChartQueryFilter::first:
        return QStringLiteral("first");
    case ChartQueryFilter::last:
        break;
    }
    return QStringLiteral("last");
}
