#pragma once

#include "core/json.h"
#include "platform/telemetry_values.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

class AppL10n;

// One metric of the threshold table: its code (an option code of the dictionary
// "monitoring-metric") and the name shown in the table and in messages.
struct ThresholdMetric {
    QString code;
    QString label;

    bool operator==(const ThresholdMetric&) const = default;
};

// The three threshold levels of a metric, in table and key order.
enum class ThresholdLevel { alert, alarm, action };

// The attribute key of one level: code + "AlertThreshold", "AlarmThreshold" or
// "ActionThreshold".
QString thresholdAttributeKey(const QString& code, ThresholdLevel level);

// The normalised value of an input text: "" when the trimmed text is empty, the number
// when it reads as a finite number (a JSON integer when it reads as an integer, a real
// otherwise), else the trimmed text itself.
Json normalisedThresholdValue(const QString& text);

struct ThresholdValidationResult {
    bool valid = true;
    std::optional<QString> message;
};

// Holds the three threshold inputs of every metric, fills them from platform
// attributes, tells which attributes changed since the last fill and checks the values.
// The table (ThresholdSetting) shows and edits the texts held here; the owner page reads
// and writes the attributes itself.
class ThresholdSettingController : public QObject {
    Q_OBJECT

public:
    // Three empty inputs per metric; a code given twice keeps one set of inputs.
    explicit ThresholdSettingController(std::vector<ThresholdMetric> metrics, QObject* parent = nullptr);

    const std::vector<ThresholdMetric>& metrics() const { return m_metrics; }
    bool hasInputs(const QString& code) const;

    // Three keys per metric (alert, alarm, action), metric by metric in list order.
    QStringList attributeKeys() const;

    QString text(const QString& code, ThresholdLevel level) const;
    // Sets an input's text (as the user types it); unknown codes are ignored.
    void setText(const QString& code, ThresholdLevel level, const QString& text);

    // Fills every input from the entries (a later entry of a key wins) and takes a new
    // snapshot. A number shows without trailing zeros, a text that reads as a finite
    // number likewise; anything else gives an empty input.
    void applyAttributeEntries(const std::vector<brenmor_client::AttributeKvEntry>& entries);

    // Key -> normalised value of every input that differs from the snapshot, in key
    // order; covers all metrics, also those the table does not show.
    Json changedAttributes() const;

    // Checks the rows of the given metrics (those with inputs, in the given order); the
    // first failure ends the check.
    ThresholdValidationResult validate(const std::vector<ThresholdMetric>& metrics, const AppL10n& l10n) const;

    // Releases every input; the controller holds no metric afterwards.
    void dispose();

signals:
    // The texts were replaced by applyAttributeEntries (not sent for setText).
    void textsReloaded();

private:
    struct Inputs {
        QString alert;
        QString alarm;
        QString action;
    };
    QString* input(const QString& code, ThresholdLevel level);
    const QString* input(const QString& code, ThresholdLevel level) const;
    // Codes in list order, each once, at the place of its last mention.
    std::vector<QString> codesInOrder() const;

    std::vector<ThresholdMetric> m_metrics;
    std::map<QString, Inputs> m_inputs;
    // Key -> comparable form of the normalised value (see sameValueForm).
    std::map<QString, QString> m_snapshot;
};
