/*
 * Assigns each metric group to one measurement type and answers membership questions by comparing
 * against that assignment; it also names the groups for log text. Both switches list the
 * enumerators without a default, so a compiler that warns about unhandled enumerators can point at
 * a newly added group.
 */
#include "model/measurement_metric_group.h"

namespace {

// No case yields displacement, so belongsTo is false for that type whatever the group.
MeasurementType typeOf(MeasurementMetricGroup group)
{
    switch (group) {
    case MeasurementMetricGroup::environmentTemperature:
    case MeasurementMetricGroup::environmentHumidity:
    case MeasurementMetricGroup::environmentPressure:
        return MeasurementType::environment;
    case MeasurementMetricGroup::deviceVoltage:
    case MeasurementMetricGroup::deviceTemperature:
        return MeasurementType::deviceStatus;
    case MeasurementMetricGroup::ambientIlluminance:
    case MeasurementMetricGroup::ambientRawChannel:
        return MeasurementType::ambientLight;
    }
    // Reached only by a value without a case above; a new group left out of the switch would count
    // as ambientLight.
    return MeasurementType::ambientLight;
}

} // namespace

bool belongsTo(MeasurementMetricGroup group, MeasurementType type)
{
    // For deviceVoltage, typeOf gives deviceStatus: true for that type, false for environment.
    return typeOf(group) == type;
}

QString toString(MeasurementMetricGroup value)
{
    switch (value) {
    case MeasurementMetricGroup::environmentTemperature:
        return QStringLiteral("MeasurementMetricGroup.environmentTemperature");
    case MeasurementMetricGroup::environmentHumidity:
        return QStringLiteral("MeasurementMetricGroup.environmentHumidity");
    case MeasurementMetricGroup::environmentPressure:
        return QStringLiteral("MeasurementMetricGroup.environmentPressure");
    case MeasurementMetricGroup::deviceVoltage:
        return QStringLiteral("MeasurementMetricGroup.deviceVoltage");
    case MeasurementMetricGroup::deviceTemperature:
        return QStringLiteral("MeasurementMetricGroup.deviceTemperature");
    case MeasurementMetricGroup::ambientIlluminance:
        return QStringLiteral("MeasurementMetricGroup.ambientIlluminance");
    case MeasurementMetricGroup::ambientRawChannel:
        return QStringLiteral("MeasurementMetricGroup.ambientRawChannel");
    }
    return QString();
}
