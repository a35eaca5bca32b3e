/*
 * Builds the titled sets of series that the chart, legend and table of the data view work from:
 * one for displacement and one for each group of measured metrics. A series is a field with a
 * colour, a data key, a label and a unit. Titles and most labels are looked up in the current
 * language on each call, so a set has to be built again to show another language.
 */
#include "ui/device_home/data_series.h"

#include "app/l10n/app_l10n.h"

namespace {

// The literals read 0xAARRGGBB, so kBlue is red 0x21, green 0x96 and blue 0xF3. QColor ignores the
// alpha byte here and makes the colour opaque.
const QColor kBlue(0xFF2196F3);
const QColor kRed(0xFFF44336);
const QColor kOrange(0xFFFF9800);
const QColor kPurple(0xFF9C27B0);
const QColor kGreen(0xFF4CAF50);
const QColor kAmber(0xFFFFB300);
const QColor kGrey(0xFF9E9E9E);

// The key is what tells series apart when one is hidden, so two fields of the same set must not
// share it.
Field field(const QColor& color, const char* key, const QString& label, const QString& unit)
{
    return Field {color, QString::fromLatin1(key), label, unit};
}

} // namespace

SeriesSet displacementSeries()
{
    const QString mm = QStringLiteral("mm");
    return {AppL10n::current().titleDisplacement(),
        {field(kBlue, "sigmaX", QStringLiteral("X"), mm), field(kRed, "sigmaY", QStringLiteral("Y"), mm)}};
}

SeriesSet metricGroupSeries(MeasurementMetricGroup group)
{
    const AppL10n& t = AppL10n::current();
    const QString celsius = QStringLiteral("°C");
    const QString count = QStringLiteral("count");
    switch (group) {
    case MeasurementMetricGroup::environmentTemperature:
        return {t.titleTemperature(), {field(kOrange, "outSideTemp", t.seriesAmbientTemperature(), celsius)}};
    case MeasurementMetricGroup::environmentHumidity:
        return {t.titleHumidity(), {field(kBlue, "outSideWet", t.seriesAmbientHumidity(), QStringLiteral("%RH"))}};
    case MeasurementMetricGroup::environmentPressure:
        return {t.titlePressure(),
            {field(kPurple, "wyBottomPressure", t.seriesAtmosphericPressure(), QStringLiteral("hPa"))}};
    case MeasurementMetricGroup::deviceVoltage:
        return {t.titleVoltage(), {field(kGreen, "wyBat", t.seriesBatteryVoltage(), QStringLiteral("V"))}};
    case MeasurementMetricGroup::deviceTemperature:
        // The title equals that of environmentTemperature; only the keys and labels tell the two
        // groups apart.
        return {t.titleTemperature(),
            {field(kRed, "wyBottomTemp", t.seriesShellTemperature(), celsius),
                field(kOrange, "cpuTemp", t.seriesCpuTemperature(), celsius)}};
    case MeasurementMetricGroup::ambientIlluminance:
        return {t.titleIlluminance(), {field(kAmber, "alsLx", t.seriesEstimatedIlluminance(), QStringLiteral("lx"))}};
    case MeasurementMetricGroup::ambientRawChannel:
        // Leaves the switch for the return below it, which also gives a result for a value outside
        // the enumerators.
        break;
    }
    return {t.titleRawChannel(),
        {field(kGrey, "alsC", t.seriesClearChannel(), count), field(kRed, "alsR", t.seriesRedChannel(), count),
            field(kGreen, "alsG", t.seriesGreenChannel(), count), field(kBlue, "alsB", t.seriesBlueChannel(), count),
            field(kPurple, "alsIr", t.seriesInfraredChannel(), count)}};
}
