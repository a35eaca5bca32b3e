#pragma once

#include "core/json.h"

#include <QString>

// The measuring mode of scheduled runs; wire texts "Sync", "RoundRobin", "Cruise"
// and "unknown".
enum class MeasureScheduleMode { sync, roundRobin, cruise, unknown };

// A missing value (nullptr) or null gives sync; any value that is not exactly one of
// the four wire texts gives unknown.
MeasureScheduleMode measureScheduleModeFromJson(const Json* value);
MeasureScheduleMode measureScheduleModeFromWire(const QString& text);
QString toWire(MeasureScheduleMode mode);
QString toString(MeasureScheduleMode mode); // "MeasureScheduleMode.sync", ...
