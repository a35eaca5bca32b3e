#pragma once

#include "core/json.h"

#include <QString>

// What starts a scheduled run; wire texts "continuous", "interval", "times" and "unknown".
enum class MeasureScheduleTriggerType { continuous, interval, times, unknown };

// A missing value (nullptr) or null gives continuous; any value that is not exactly
// one of the four wire texts gives unknown.
MeasureScheduleTriggerType measureScheduleTriggerTypeFromJson(const Json* value);
MeasureScheduleTriggerType measureScheduleTriggerTypeFromWire(const QString& text);
QString toWire(MeasureScheduleTriggerType type);
QString toString(MeasureScheduleTriggerType type); // "MeasureScheduleTriggerType.continuous", ...
