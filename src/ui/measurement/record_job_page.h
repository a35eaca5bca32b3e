#pragma once

#include "app/device_page/device_home_config.h"
#include "kit/kit_tag.h"
#include "ui/measurement/logic/record_rules.h"
#include "ui/measurement/measurement_widgets.h"

#include <QStringList>
#include <QWidget>

class DateRangeSelector;
class KitButton;
class ProgressPanel;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class TargetSelector;

// The ids of the targets the device page holds now, in list order.
QStringList heldTargetIds(const DeviceScope& scope);

// What the export and sync pages share: a title, the done and failure tags, and either
// the settings (targets, date range, the page's own sections, the start button) or the
// running job's progress; all in a scroll area as wide as the panel allows (450).
class RecordJobPage : public QWidget {
    Q_OBJECT
public:
    TargetSelector* targetSelector() const { return m_targets; }
    DateRangeSelector* dateRange() const { return m_dates; }
    KitButton* actionButton() const { return m_action; }
    KitTag* doneTag() const { return m_doneTag; }
    KitTag* errorTag() const { return m_errorTag; }
    ProgressPanel* progressPanel() const { return m_progressPanel; }
    bool showsProgress() const;
    // "Backend Export" / "Backend sync": closes the panel; the job goes on.
    void closePage();
    QSize sizeHint() const override;

protected:
    RecordJobPage(const DeviceScope& scope, QWidget* parent);

    // A section of the settings, above the start button.
    void addSettingsSection(QWidget* section);
    void setTitle(const QString& title);
    // The tags of the latest progress, and the progress (while running) or the settings.
    void showJob(const ProgressTags& tags, const QString& doneText, KitTag::Tone doneTone, const QString& errorText,
        bool running);

private:
    QScrollArea* m_scroll;
    QLabel* m_title;
    KitTag* m_doneTag;
    KitTag* m_errorTag;
    QStackedWidget* m_stack;
    QVBoxLayout* m_form;
    TargetSelector* m_targets;
    DateRangeSelector* m_dates;
    KitButton* m_action;
    ProgressPanel* m_progressPanel;
};
