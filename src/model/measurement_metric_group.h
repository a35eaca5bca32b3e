#pragma once

#include "model/measurement_type.h"

#include <QString>

// The group of metrics one chart shows; each belongs to one measurement type
// (displacement has none).
enum class MeasurementMetricGroup {
    environmentTemperature,
    environmentHumidity,
    environmentPressure,
    deviceVoltage,
    deviceTemperature,
    ambientIlluminance,
    ambientRawChannel,
};

// Whether the group belongs to the type.
bool belongsTo(MeasurementMetricGroup group, MeasurementType type);
QString toString(MeasurementMetricGroup value); // "MeasurementMetricGroup.environmentTemperature", ...
