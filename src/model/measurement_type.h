#pragma once

#include <QString>

// The kind of data a measurement chart shows.
enum class MeasurementType { displacement, environment, deviceStatus, ambientLight };

QString toString(MeasurementType value); // "MeasurementType.displacement", ...
