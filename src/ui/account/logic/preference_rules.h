#pragma once

#include "core/json.h"

#include <nlohmann/json.hpp>

#include <QList>
#include <QPair>
#include <QString>

#include <variant>

// The user preference page's rules apart from its widgets.

// The entries of a preferences object by key, in UTF-16 code-unit order (upper case
// before lower case); anything but an object gives none.
QList<QPair<QString, Json>> sortedPreferences(const Json& preferences);

// The entries whose key, lower-cased, contains the search text trimmed and lower-cased.
QList<QPair<QString, Json>> filterPreferences(const QList<QPair<QString, Json>>& entries, const QString& search);

// A value as indented JSON (two spaces per level).
QString preferenceValueText(const Json& value);

enum class PreferenceEditProblem {
    keyRequired, // the key, trimmed, is empty
    keyTooLong, // more than 128 UTF-16 code units
    invalidJson,
    notAnObject,
};

struct PreferenceEdit {
    QString key; // trimmed
    Json value; // an object
};

inline constexpr int kMaxPreferenceKeyLength = 128;

// The edit dialog's checks on "Save", the first failing one wins.
std::variant<PreferenceEdit, PreferenceEditProblem> checkPreferenceEdit(const QString& key, const QString& valueText);
