/*
 * Maps the recovery classes to and from their wire texts. The JSON overload turns a value into
 * text and hands it to the text overload, which does the comparing.
 */
#include "model/ir_recovery_class.h"

#include "core/json_read.h"

#include <nlohmann/json.hpp>

// The comparison is exact, case included: "Critical" gives a class, "critical" gives none.
std::optional<IrRecoveryClass> irRecoveryClassFromWire(const QString& text)
{
    if (text == QLatin1String("Critical")) {
        return IrRecoveryClass::critical;
    }
    if (text == QLatin1String("Auxiliary")) {
        return IrRecoveryClass::auxiliary;
    }
    if (text == QLatin1String("Ignored")) {
        return IrRecoveryClass::ignored;
    }
    return std::nullopt;
}

std::optional<IrRecoveryClass> irRecoveryClassFromWire(const Json& value)
{
    // Null is answered before the text form is taken, so it never reaches the comparison.
    if (value.is_null()) {
        return std::nullopt;
    }
    return irRecoveryClassFromWire(jsonread::textForm(value));
}

QString toWire(IrRecoveryClass value)
{
    switch (value) {
    case IrRecoveryClass::critical:
        return QStringLiteral("Critical");
    case IrRecoveryClass::auxiliary:
        return QStringLiteral("Auxiliary");
    case IrRecoveryClass::ignored:
        return QStringLiteral("Ignored");
    }
    // Reached only by a number cast to the enum that matches no enumerator. A new class needs a
    // case here, in toString and in irRecoveryClassFromWire.
    return QString();
}

QString toString(IrRecoveryClass value)
{
    switch (value) {
    case IrRecoveryClass::critical:
        return QStringLiteral("IrRecoveryClass.critical");
    case IrRecoveryClass::auxiliary:
        return QStringLiteral("IrRecoveryClass.auxiliary");
    case IrRecoveryClass::ignored:
        return QStringLiteral("IrRecoveryClass.ignored");
    }
    return QString();
}
