/*
 * Keeps the text of three inputs per metric code next to a snapshot of what those inputs held at
 * the last fill. applyAttributeEntries() turns stored attributes into display text, replaces both
 * and then signals the table; setText() changes the text alone, which is what lets
 * changedAttributes() find the difference. Looping over codesInOrder() gives the keys, the fill
 * and the comparison one shared order and one visit per code. validate() reads the current texts
 * and does not depend on the snapshot.
 */
#include "app/threshold/threshold_setting_controller.h"

#include "app/l10n/app_l10n.h"
#include "core/number_text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <variant>

namespace {

constexpr ThresholdLevel kLevels[] = {ThresholdLevel::alert, ThresholdLevel::alarm, ThresholdLevel::action};

// A finite number read from trimmed text: an integer when the text is one, else a real.
std::optional<Json> readNumber(const QString& trimmed)
{
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    // "12" becomes the integer 12, while "12.0" and whole numbers beyond 64 bits fail here and are
    // tried as a real.
    const qlonglong whole = trimmed.toLongLong(&ok);
    if (ok) {
        return Json(static_cast<std::int64_t>(whole));
    }
    const double real = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(real)) {
        return std::nullopt;
    }
    return Json(real);
}

std::optional<double> readFinite(const QString& trimmed)
{
    const auto number = readNumber(trimmed);
    if (!number) {
        return std::nullopt;
    }
    return number->get<double>();
}

// A text that is equal for two normalised values exactly when they are the same: numbers
// compare by value (5 and 5.0 are one), texts by their characters.
QString valueForm(const Json& normalised)
{
    // The prefixes keep the two kinds apart, so a text can never match the form of a number.
    if (normalised.is_number()) {
        return QStringLiteral("n:") + formatNumber(normalised.get<double>());
    }
    return QStringLiteral("t:") + toQString(normalised.get<std::string>());
}

} // namespace

QString thresholdAttributeKey(const QString& code, ThresholdLevel level)
{
    switch (level) {
    case ThresholdLevel::alert:
        return code + QStringLiteral("AlertThreshold");
    case ThresholdLevel::alarm:
        return code + QStringLiteral("AlarmThreshold");
    case ThresholdLevel::action:
        break;
    }
    return code + QStringLiteral("ActionThreshold");
}

Json normalisedThresholdValue(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return Json("");
    }
    if (auto number = readNumber(trimmed)) {
        return *number;
    }
    return Json(toStdString(trimmed));
}

ThresholdSettingController::ThresholdSettingController(std::vector<ThresholdMetric> metrics, QObject* parent)
    : QObject(parent)
    , m_metrics(std::move(metrics))
{
    for (const auto& metric : m_metrics) {
        m_inputs[metric.code] = Inputs {};
    }
    // Starting from the form of an empty input means that text typed before the first fill counts
    // as changed.
    for (const auto& code : codesInOrder()) {
        for (auto level : kLevels) {
            m_snapshot[thresholdAttributeKey(code, level)] = valueForm(Json(""));
        }
    }
}

std::vector<QString> ThresholdSettingController::codesInOrder() const
{
    // A code given twice keeps the later inputs, so it takes the place of its last mention.
    std::vector<QString> codes;
    for (std::size_t i = 0; i < m_metrics.size(); ++i) {
        bool later = false;
        for (std::size_t j = i + 1; j < m_metrics.size() && !later; ++j) {
            later = m_metrics[j].code == m_metrics[i].code;
        }
        if (!later && m_inputs.count(m_metrics[i].code) != 0) {
            codes.push_back(m_metrics[i].code);
        }
    }
    return codes;
}

bool ThresholdSettingController::hasInputs(const QString& code) const
{
    return m_inputs.count(code) != 0;
}

QStringList ThresholdSettingController::attributeKeys() const
{
    QStringList keys;
    for (const auto& code : codesInOrder()) {
        for (auto level : kLevels) {
            keys << thresholdAttributeKey(code, level);
        }
    }
    return keys;
}

QString* ThresholdSettingController::input(const QString& code, ThresholdLevel level)
{
    auto it = m_inputs.find(code);
    if (it == m_inputs.end()) {
        return nullptr;
    }
    switch (level) {
    case ThresholdLevel::alert:
        return &it->second.alert;
    case ThresholdLevel::alarm:
        return &it->second.alarm;
    case ThresholdLevel::action:
        break;
    }
    return &it->second.action;
}

const QString* ThresholdSettingController::input(const QString& code, ThresholdLevel level) const
{
    // The cast is sound because the other overload just looks up the map, and the result goes back
    // out as const.
    return const_cast<ThresholdSettingController*>(this)->input(code, level);
}

QString ThresholdSettingController::text(const QString& code, ThresholdLevel level) const
{
    const QString* held = input(code, level);
    return held != nullptr ? *held : QString();
}

void ThresholdSettingController::setText(const QString& code, ThresholdLevel level, const QString& text)
{
    if (QString* held = input(code, level)) {
        *held = text;
    }
}

void ThresholdSettingController::applyAttributeEntries(const std::vector<brenmor_client::AttributeKvEntry>& entries)
{
    std::map<QString, brenmor_client::KvValue> byKey;
    for (const auto& entry : entries) {
        byKey.insert_or_assign(entry.getKey(), entry.getValue());
    }
    for (const auto& code : codesInOrder()) {
        for (auto level : kLevels) {
            // Stays empty when the key is absent or its value is not a finite number, so a fill
            // also wipes text the user had typed there.
            QString shown;
            auto it = byKey.find(thresholdAttributeKey(code, level));
            if (it != byKey.end()) {
                const auto& value = it->second;
                if (const auto* text = std::get_if<QString>(&value)) {
                    if (auto number = readNumber(text->trimmed())) {
                        shown = numToStringWithoutTrailingZeros(*number);
                    }
                } else if (const auto* whole = std::get_if<std::int64_t>(&value)) {
                    shown = numToStringWithoutTrailingZeros(*whole);
                } else if (const auto* real = std::get_if<double>(&value); real != nullptr && std::isfinite(*real)) {
                    shown = numToStringWithoutTrailingZeros(*real);
                }
            }
            *input(code, level) = shown;
            // The snapshot is taken from the displayed text, not the raw attribute. An attribute
            // holding "abc" shows as empty and is recorded as empty, so it is not reported as
            // changed until the user enters something.
            m_snapshot[thresholdAttributeKey(code, level)] = valueForm(normalisedThresholdValue(shown));
        }
    }
    // Sent after the loops, so a slot that reads text() sees the complete new set.
    emit textsReloaded();
}

Json ThresholdSettingController::changedAttributes() const
{
    // Made an object up front, so that no changes yields {} rather than null.
    Json changed = Json::object();
    for (const auto& code : codesInOrder()) {
        for (auto level : kLevels) {
            const QString key = thresholdAttributeKey(code, level);
            const Json now = normalisedThresholdValue(*input(code, level));
            auto it = m_snapshot.find(key);
            // Normalised forms are compared: a filled 5 retyped as 5.0 is no change, and a cleared
            // input is reported as "".
            if (it == m_snapshot.end() || it->second != valueForm(now)) {
                changed[toStdString(key)] = now;
            }
        }
    }
    return changed;
}

ThresholdValidationResult ThresholdSettingController::validate(
    const std::vector<ThresholdMetric>& metrics, const AppL10n& l10n) const
{
    for (const auto& metric : metrics) {
        if (!hasInputs(metric.code)) {
            continue;
        }
        std::optional<double> values[3];
        for (int i = 0; i < 3; ++i) {
            const QString trimmed = input(metric.code, kLevels[i])->trimmed();
            // A blank level is allowed and leaves its slot unset, which the order check below
            // treats as passing.
            if (trimmed.isEmpty()) {
                continue;
            }
            values[i] = readFinite(trimmed);
            if (!values[i]) {
                return {false, l10n.thresholdNotNumber(metric.label)};
            }
        }
        const auto below = [](const std::optional<double>& low, const std::optional<double>& high) {
            return !low || !high || *low < *high;
        };
        // The alert to action comparison matters when alarm is blank: with 10, blank, 5 both
        // neighbouring pairs pass and just this one fails. Equal values fail as well, since the
        // order is strict.
        if (!below(values[0], values[1]) || !below(values[0], values[2]) || !below(values[1], values[2])) {
            return {false, l10n.thresholdOrder(metric.label)};
        }
    }
    return {};
}

void ThresholdSettingController::dispose()
{
    // With the containers empty, text() returns an empty string, setText() does nothing and
    // attributeKeys() is empty.
    m_metrics.clear();
    m_inputs.clear();
    m_snapshot.clear();
}
