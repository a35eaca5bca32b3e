#pragma once

#include <QString>

#include <optional>

// The time panel's reading of a device clock text: surrounding white space removed, a
// trailing zone designator ("Z", "+08:00", " +0800") dropped, then shown as
// "yyyy-MM-dd HH:mm:ss" in the device's own wall-clock time (no conversion); a text
// that is no ISO date is shown without its designator, otherwise as sent. An empty
// text gives none.
std::optional<QString> formatDateTimeWithoutTimezone(const QString& text);
