#pragma once

#include "core/app_language.h"

#include <QString>
#include <QStringList>

#include <optional>

// User labels of the platform's alarm severities and of the monitoring types of a
// project, in the four languages of the client.

// "CRITICAL", "MAJOR", "MINOR", "WARNING", "INDETERMINATE".
const QStringList& alarmSeverityCodes();

// The thirteen monitoring type codes in their order, "FOUNDATION_PIT" to "CUSTOM".
const QStringList& monitoringTypeCodes();

// Exact, case-sensitive lookup; any other code is returned unchanged.
QString alarmSeverityLabel(AppLanguage language, const QString& code);

// Exact lookup; any other text is returned unchanged, and no code gives "".
QString monitoringTypeLabel(AppLanguage language, const std::optional<QString>& code);

// A project's stored monitoring type, which holds a code or one of the Chinese
// labels (either script): trimmed; nothing for no text or blanks; a code as it is;
// a Chinese label as its code; anything else trimmed and otherwise unchanged.
std::optional<QString> monitoringTypeCodeFromStoredValue(const std::optional<QString>& value);
