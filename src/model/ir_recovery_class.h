#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

// How a target recovers under the fill-light policy; wire values "Critical",
// "Auxiliary" and "Ignored".
enum class IrRecoveryClass { critical, auxiliary, ignored };

// The value's text form compared exactly with the three wire values; anything
// else, and null, gives no class.
std::optional<IrRecoveryClass> irRecoveryClassFromWire(const Json& value);
std::optional<IrRecoveryClass> irRecoveryClassFromWire(const QString& text);
QString toWire(IrRecoveryClass value);
QString toString(IrRecoveryClass value); // "IrRecoveryClass.critical", ...
