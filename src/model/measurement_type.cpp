/*
 * Gives a measurement type its qualified name for text output, through a switch without a default;
 * a value that matches no enumerator gives a null QString.
 */
#include "model/measurement_type.h"

QString toString(MeasurementType value)
{
    switch (value) {
    case MeasurementType::displacement:
        return QStringLiteral("MeasurementType.displacement");
    case MeasurementType::environment:
        return QStringLiteral("MeasurementType.environment");
    case MeasurementType::deviceStatus:
        return QStringLiteral("MeasurementType.deviceStatus");
    case MeasurementType::ambientLight:
        return QStringLiteral("MeasurementType.ambientLight");
    }
    return QString();
}
