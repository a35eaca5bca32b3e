#pragma once

#include <QString>

// The run state of a device, in member order, with the wire texts "2", "0", "1",
// "3" and "4".
enum class WyDeviceStatus { idle, initializing, measuring, testing, accuracyCalibration };

// Exactly one of the five wire texts gives its member; any other text gives idle.
WyDeviceStatus wyDeviceStatusFromWire(const QString& text);
QString toWire(WyDeviceStatus status);
// "WyDeviceStatus.idle", ...
QString toString(WyDeviceStatus status);
