/*
 * Describes the lines of each chart as a title and a list of Field entries. A field's key names
 * the DataRows column its values come from, and DataViewModel uses its label and unit for tooltips
 * and table headers. The list order is also the order of the table columns. Colours and texts are
 * resolved when a set is built, so a change of theme or language needs a new set.
 */
#include "ui/device_home/logic/data_series.h"

#include "app/l10n/app_l10n.h"
#include "kit/kit_colors.h"

namespace {

// The colour is the role's value in the theme in force.
Field field(KitColor color, const char* key, const QString& label, const QString& unit)
{
    // The key must match the column key exactly, including case; otherwise the series has no
    // points and its table cells are empty. Keys must also differ within a set, because series are
    // hidden by key.
    return Field {kitColor(color), QString::fromLatin1(key), label, unit};
}

} // namespace

SeriesSet displacementSeries()
{
    const QString mm = QStringLiteral("mm");
    // Only the title is translated; the axis names X and Y are fixed.
    return {AppL10n::current().titleDisplacement(),
        {field(KitColor::seriesBlue, "sigmaX", QStringLiteral("X"), mm),
            field(KitColor::seriesRed, "sigmaY", QStringLiteral("Y"), mm)}};
}

SeriesSet metricGroupSeries(MeasurementMetricGroup group)
{
    const AppL10n& t = AppL10n::current();
    const QString celsius = QStringLiteral("°C");
    const QString count = QStringLiteral("count");
    switch (group) {
    case MeasurementMetricGroup::environmentTemperature:
        return {t.titleTemperature(),
            {field(KitColor::seriesOrange, "outSideTemp", t.seriesAmbientTemperature(), celsius)}};
    case MeasurementMetricGroup::environmentHumidity:
        return {t.titleHumidity(),
            {field(KitColor::seriesBlue, "outSideWet", t.seriesAmbientHumidity(), QStringLiteral("%RH"))}};
    case MeasurementMetricGroup::environmentPressure:
        return {t.titlePressure(),
            {field(KitColor::seriesPurple, "wyBottomPressure", t.seriesAtmosphericPressure(), QStringLiteral("hPa"))}};
    case MeasurementMetricGroup::deviceVoltage:
        return {
            t.titleVoltage(), {field(KitColor::seriesGreen, "wyBat", t.seriesBatteryVoltage(), QStringLiteral("V"))}};
    case MeasurementMetricGroup::deviceTemperature:
        // Both series are in °C, so they can share the single value range that
        // DataViewModel::valueRangeOf computes over the series it is given.
        return {t.titleTemperature(),
            {field(KitColor::seriesRed, "wyBottomTemp", t.seriesShellTemperature(), celsius),
                field(KitColor::seriesOrange, "cpuTemp", t.seriesCpuTemperature(), celsius)}};
    case MeasurementMetricGroup::ambientIlluminance:
        return {t.titleIlluminance(),
            {field(KitColor::seriesAmber, "alsLx", t.seriesEstimatedIlluminance(), QStringLiteral("lx"))}};
    // The raw channels leave the switch and are built by the final return, which gives the
    // function a result on every path.
    case MeasurementMetricGroup::ambientRawChannel:
        break;
    }
    return {t.titleRawChannel(),
        {field(KitColor::seriesGrey, "alsC", t.seriesClearChannel(), count),
            field(KitColor::seriesRed, "alsR", t.seriesRedChannel(), count),
            field(KitColor::seriesGreen, "alsG", t.seriesGreenChannel(), count),
            field(KitColor::seriesBlue, "alsB", t.seriesBlueChannel(), count),
            field(KitColor::seriesPurple, "alsIr", t.seriesInfraredChannel(), count)}};
}
