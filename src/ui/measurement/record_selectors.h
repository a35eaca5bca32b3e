#pragma once

#include "ui/measurement/logic/record_rules.h"

#include <QDialog>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class KitCalendar;
class QLabel;
class QToolButton;
class KitChoiceTag;

// The export and sync pages' choice of targets: an "All" toggle and one tag per target.
class TargetSelector : public QWidget {
    Q_OBJECT
public:
    explicit TargetSelector(QStringList targetIds, QWidget* parent = nullptr);

    const TargetSelection& selection() const { return m_selection; }
    void toggleAll();
    void toggle(const QString& id);

    QToolButton* allToggle() const { return m_all; }
    QList<KitChoiceTag*> tags() const { return m_tags; }

private:
    void render();

    TargetSelection m_selection;
    QLabel* m_title;
    QToolButton* m_all;
    QList<KitChoiceTag*> m_tags;
};

// Picks a range of days in a month calendar: the first tap sets the start, the second
// the end (in either order), a third starts again.
class DateRangePicker : public QDialog {
    Q_OBJECT
public:
    DateRangePicker(const DatePickerSetup& setup, QWidget* parent = nullptr);

    // The picked days, earlier first (zero, one or two).
    QList<QDate> picked() const { return m_picked; }
    void pick(const QDate& day);
    KitCalendar* calendar() const { return m_calendar; }

private:
    void render();

    KitCalendar* m_calendar;
    QLabel* m_range;
    QList<QDate> m_picked;
};

// The optional date range: a box with the range text that opens the picker.
class DateRangeSelector : public QWidget {
    Q_OBJECT
public:
    // `now` gives the clock (ms since the epoch).
    DateRangeSelector(std::function<qint64()> now, QWidget* parent = nullptr);

    const std::optional<DateRange>& range() const { return m_range; }
    // Takes the picker's days: fewer than two keep the range and toast that the range
    // is not correct.
    void takePicked(const QList<QDate>& days);
    // Opens the picker (window-modally); returns it.
    DateRangePicker* openPicker();

    QToolButton* box() const { return m_box; }

private:
    void render();

    std::function<qint64()> m_now;
    std::optional<DateRange> m_range;
    QLabel* m_title;
    QToolButton* m_box;
};
