/*
 * Prepares user preferences for display and checks an edited entry before it is saved. For the
 * list, the object is flattened into sorted pairs, which are then filtered by key and printed
 * value by value. For an edit, the texts become either a trimmed key with a parsed object or the
 * first problem found.
 */
#include "ui/account/logic/preference_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>

QList<QPair<QString, Json>> sortedPreferences(const Json& preferences)
{
    QList<QPair<QString, Json>> out;
    if (!preferences.is_object()) {
        return out;
    }
    for (auto it = preferences.begin(); it != preferences.end(); ++it) {
        out.append({QString::fromStdString(it.key()), it.value()});
    }
    // Sorting QStrings makes the order independent of how the object iterates; "Zoom" comes before
    // "alpha".
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

QList<QPair<QString, Json>> filterPreferences(const QList<QPair<QString, Json>>& entries, const QString& search)
{
    const QString needle = search.trimmed().toLower();
    // A blank search keeps every entry.
    if (needle.isEmpty()) {
        return entries;
    }
    QList<QPair<QString, Json>> out;
    for (const auto& e : entries) {
        if (e.first.toLower().contains(needle)) {
            out.append(e);
        }
    }
    return out;
}

QString preferenceValueText(const Json& value)
{
    try {
        return QString::fromStdString(value.dump(2));
    } catch (const std::exception&) {
        // Text that is not UTF-8 cannot be written as JSON: show it replaced.
        return QString::fromStdString(value.dump(2, ' ', false, Json::error_handler_t::replace));
    }
}

std::variant<PreferenceEdit, PreferenceEditProblem> checkPreferenceEdit(const QString& key, const QString& valueText)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty()) {
        return PreferenceEditProblem::keyRequired;
    }
    // The length is taken after trimming, so 128 units with spaces around them pass and 129 fail.
    if (trimmed.size() > kMaxPreferenceKeyLength) {
        return PreferenceEditProblem::keyTooLong;
    }
    Json value;
    try {
        value = parseJson(valueText);
    } catch (const JsonReadError&) {
        return PreferenceEditProblem::invalidJson;
    }
    // Valid JSON such as [1] or 5 parses and is turned away only here.
    if (!value.is_object()) {
        return PreferenceEditProblem::notAnObject;
    }
    return PreferenceEdit {trimmed, std::move(value)};
}
