/*
 * Builds an editable grid over texts that live in the controller, so the widget holds no values
 * beyond what its line edits display. The constructor lays out the header once, and rebuild()
 * creates the rows below it, at construction and whenever setMetrics() swaps the list. Typed text
 * goes straight to the controller, while refill() copies text the other way after textsReloaded.
 * Line edits are tracked twice, in m_rows for lookup and in m_rowWidgets for deletion.
 */
#include "app/threshold/threshold_setting.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/kit_colors.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// The position here is the input column, and inputFor() indexes a row by the enum's integer value,
// so this order has to match ThresholdLevel.
constexpr ThresholdLevel kLevels[] = {ThresholdLevel::alert, ThresholdLevel::alarm, ThresholdLevel::action};

} // namespace

ThresholdSetting::ThresholdSetting(
    ThresholdSettingController* controller, std::vector<ThresholdMetric> metrics, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_metrics(std::move(metrics))
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(6);
    const KitColor colours[] = {KitColor::seriesOrange, KitColor::seriesRed, KitColor::seriesPurple};
    for (int column = 0; column < 4; ++column) {
        m_headers[column] = new QLabel(this);
        m_headers[column]->setAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        QFont bold = m_headers[column]->font();
        bold.setBold(true);
        m_headers[column]->setFont(bold);
        if (column > 0) {
            QPalette palette = m_headers[column]->palette();
            palette.setColor(QPalette::WindowText, kitColor(colours[column - 1]));
            m_headers[column]->setPalette(palette);
        }
        m_grid->addWidget(m_headers[column], 0, column);
        m_grid->setColumnStretch(column, column == 0 ? 3 : 2);
    }
    // The lambda walks m_rows when it runs, so rows created by a later rebuild() get the new
    // placeholder too. Row labels are left alone, as they come from the metric list.
    AppLocalizer::bind(this, [this] {
        const AppL10n& l10n = AppL10n::current();
        m_headers[0]->setText(l10n.thresholdMetric());
        m_headers[1]->setText(l10n.thresholdAlertValue());
        m_headers[2]->setText(l10n.thresholdAlarmValue());
        m_headers[3]->setText(l10n.thresholdCriticalValue());
        for (const auto& row : m_rows) {
            for (auto* edit : row.inputs) {
                edit->setPlaceholderText(l10n.thresholdUnitHint());
            }
        }
    });
    if (m_controller != nullptr) {
        connect(m_controller, &ThresholdSettingController::textsReloaded, this, &ThresholdSetting::refill);
    }
    rebuild();
}

void ThresholdSetting::setMetrics(std::vector<ThresholdMetric> metrics)
{
    m_metrics = std::move(metrics);
    rebuild();
}

QLineEdit* ThresholdSetting::inputFor(const QString& code, ThresholdLevel level) const
{
    for (const auto& row : m_rows) {
        if (row.code == code) {
            return row.inputs[static_cast<int>(level)];
        }
    }
    return nullptr;
}

void ThresholdSetting::rebuild()
{
    // Deleting at once also drops the typing connections. m_rows points at the same line edits, so
    // both lists must be cleared before anything reads them again.
    for (QWidget* widget : m_rowWidgets) {
        m_grid->removeWidget(widget);
        delete widget;
    }
    m_rowWidgets.clear();
    m_rows.clear();
    if (m_controller == nullptr) {
        return;
    }
    const QString hint = AppL10n::current().thresholdUnitHint();
    int line = 1;
    for (const auto& metric : m_metrics) {
        if (!m_controller->hasInputs(metric.code)) {
            continue;
        }
        auto* label = new QLabel(metric.label, this);
        label->setWordWrap(true);
        m_grid->addWidget(label, line, 0);
        m_rowWidgets.push_back(label);
        Row row;
        row.code = metric.code;
        for (int i = 0; i < 3; ++i) {
            auto* edit = new QLineEdit(m_controller->text(metric.code, kLevels[i]), this);
            edit->setAlignment(Qt::AlignCenter);
            edit->setPlaceholderText(hint);
            edit->setMinimumWidth(56);
            const QString code = metric.code;
            const ThresholdLevel level = kLevels[i];
            // textEdited fires for typing but not for setText(), so refill() does not write back
            // into the controller. Code and level are captured by value because metric refers into
            // m_metrics, which setMetrics() replaces.
            connect(edit, &QLineEdit::textEdited, this, [this, code, level](const QString& text) {
                if (m_controller != nullptr) {
                    m_controller->setText(code, level, text);
                }
            });
            m_grid->addWidget(edit, line, i + 1);
            m_rowWidgets.push_back(edit);
            row.inputs[i] = edit;
        }
        m_rows.push_back(row);
        ++line;
    }
}

void ThresholdSetting::refill()
{
    if (m_controller == nullptr) {
        return;
    }
    for (const auto& row : m_rows) {
        for (int i = 0; i < 3; ++i) {
            row.inputs[i]->setText(m_controller->text(row.code, kLevels[i]));
        }
    }
}
