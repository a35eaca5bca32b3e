#pragma once

#include "ui/measurement/logic/schedule_rules.h"

#include <QDialog>
#include <QList>
#include <QWidget>

#include <functional>

class CappedNumberInput;
class KitSwitch;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class QVBoxLayout;
class ScheduleController;

// The cards of the timed-measurement editor ("Automatic measurement" and "Low power").
// They edit the controller's editor state; every change is one edit of it.

// A row whose two parts sit side by side from `threshold` wide and one above the other
// below it.
class AdaptiveRow : public QWidget {
    Q_OBJECT
public:
    AdaptiveRow(int threshold, QWidget* parent = nullptr);
    QBoxLayout* box() const { return m_layout; }
    // Adds a part; `stretch` shares the width while side by side.
    void addPart(QWidget* part, int stretch);
    bool sideBySide() const;

signals:
    void arrangementChanged(bool sideBySide);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyStretch();

    int m_threshold;
    QBoxLayout* m_layout;
    QList<int> m_stretch;
};

// One number field of the editor: its label, the capped input and its message.
class ScheduleNumberField : public QWidget {
    Q_OBJECT
public:
    enum class Kind { compact, row };
    ScheduleNumberField(ScheduleController& controller, ScheduleField field, Kind kind, QWidget* parent = nullptr);

    ScheduleField field() const { return m_field; }
    CappedNumberInput* input() const { return m_input; }
    QLabel* message() const { return m_message; }
    // Shows or clears the range message; true when the text is in range.
    bool validate();
    void clearMessage();
    // Takes the editor's text (after a schedule was applied).
    void takeText();
    void retranslate();

signals:
    void edited();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ScheduleController& m_controller;
    ScheduleField m_field;
    Kind m_kind;
    QLabel* m_label;
    CappedNumberInput* m_input;
    QLabel* m_unit = nullptr;
    QLabel* m_message;
};

// A start or end time of a custom window.
class ScheduleTimeInput : public QWidget {
    Q_OBJECT
public:
    ScheduleTimeInput(QWidget* parent = nullptr);
    void setLabel(const QString& label);
    // Takes a value from the editor unless it is what the input already holds.
    void setValue(const QString& value);
    QString text() const;
    bool validate();
    QLineEdit* edit() const { return m_edit; }
    QLabel* message() const { return m_message; }

signals:
    void changed(const QString& text);

private:
    QLabel* m_label;
    QLineEdit* m_edit;
    QLabel* m_message;
    QString m_value;
};

// The two-column hour and minute picker of the fixed times ("Fixed time").
class FixedTimePicker : public QDialog {
    Q_OBJECT
public:
    explicit FixedTimePicker(QWidget* parent = nullptr);
    // "HH:mm" of the selected rows; empty when a column has no valid selection.
    QString selectedTime() const;
    QListWidget* hours() const { return m_hours; }
    QListWidget* minutes() const { return m_minutes; }
    // Adds the time through `add` and closes, or stays open without a valid selection.
    void confirm();
    void setOnTime(std::function<void(QString)> add) { m_add = std::move(add); }

private:
    QListWidget* m_hours;
    QListWidget* m_minutes;
    std::function<void(QString)> m_add;
};

// Both cards, built once; render() follows the editor state.
class ScheduleCards : public QWidget {
    Q_OBJECT
public:
    ScheduleCards(ScheduleController& controller, QWidget* parent = nullptr);

    void render();
    // After a schedule was applied: the fields and windows take the editor's values.
    void takeEditor();
    // Validates every shown field and time input (showing their messages); true when all hold.
    bool validateShown();
    // From the first change on, every shown field revalidates at each render.
    bool userChanged() const { return m_userChanged; }

    // For tests and automation.
    KitSwitch* enableSwitch() const { return m_enable; }
    KitSwitch* sleepSwitch() const { return m_sleep; }
    KitSwitch* catchUpSwitch() const { return m_catchUp; }
    QWidget* presetRow() const { return m_presetRow; }
    QWidget* triggerRow() const { return m_triggerRow; }
    QWidget* modeRow() const { return m_modeRow; }
    QLabel* modeValue() const { return m_modeValue; }
    QToolButton* addWindowButton() const { return m_addWindow; }
    QToolButton* addTimeButton() const { return m_addTime; }
    QWidget* fixedTimeBlock() const { return m_timesBlock; }
    QToolButton* wakeButton() const { return m_wake; }
    ScheduleNumberField* numberField(ScheduleField field) const;
    QList<QWidget*> windowCards() const { return m_windowCards; }
    ScheduleTimeInput* windowTime(int window, bool start) const;
    QToolButton* windowDelete(int window) const;
    QLabel* windowNextDay(int window) const;
    QToolButton* weekdayChip(int window, const QString& day) const;
    // Opens a choice row's picker; `which` 0 preset, 1 trigger, 2 mode.
    void openChoice(int which);
    FixedTimePicker* openTimePicker();

signals:
    // A control changed the editor (not a schedule being applied).
    void userEdited();

private:
    QWidget* card(QWidget* body, const QString& objectName, int icon, QLabel** title, QWidget* headerControl);
    QWidget* choiceRow(const QString& objectName, QLabel** label, QLabel** value, int which);
    void rebuildWindows();
    void rebuildTimes();
    void markChanged();
    void retranslate();

    ScheduleController& m_controller;
    bool m_userChanged = false;
    int m_windowCount = -1;
    // Automatic measurement card.
    QLabel* m_autoTitle = nullptr;
    QLabel* m_enableLabel = nullptr;
    KitSwitch* m_enable = nullptr;
    QWidget* m_presetRow = nullptr;
    QLabel* m_presetLabel = nullptr;
    QLabel* m_presetValue = nullptr;
    QWidget* m_windowsBox = nullptr;
    QVBoxLayout* m_windowsLayout = nullptr;
    QList<QWidget*> m_windowCards;
    QToolButton* m_addWindow = nullptr;
    QWidget* m_triggerRow = nullptr;
    QLabel* m_triggerLabel = nullptr;
    QLabel* m_triggerValue = nullptr;
    QWidget* m_timesBlock = nullptr;
    QWidget* m_timesEmpty = nullptr;
    QLabel* m_timesEmptyText = nullptr;
    QWidget* m_timesChips = nullptr;
    QToolButton* m_addTime = nullptr;
    QLabel* m_catchUpLabel = nullptr;
    KitSwitch* m_catchUp = nullptr;
    QWidget* m_modeRow = nullptr;
    QLabel* m_modeLabel = nullptr;
    QLabel* m_modeValue = nullptr;
    QLabel* m_modeChevron = nullptr;
    QList<ScheduleNumberField*> m_fields;
    // Low power card.
    QLabel* m_sleepTitle = nullptr;
    KitSwitch* m_sleep = nullptr;
    QWidget* m_sleepBody = nullptr;
    QLabel* m_wakeNote = nullptr;
    QToolButton* m_wake = nullptr;
    QStringList m_shownTimes;
};
