#pragma once

#include "kit/kit_resources.h"

#include <QDate>
#include <QWidget>

#include <array>
#include <functional>

class QGridLayout;
class QLabel;
class QToolButton;
class QPushButton;

// The month title of the calendar: the year's digits, the kit's year suffix, a space and
// the month's name ("2025  Jan", "2025 年 1 月", "2025 г. Январь").
QString calendarMonthTitle(int year, int month, const KitTexts& texts);

// The 42 days shown for a month, six weeks from Sunday, starting with the Sunday on or
// before the first of the month.
std::array<QDate, 42> calendarGrid(int year, int month);

// A month calendar with the kit's weekday and month names; days outside [minimum,
// maximum] cannot be chosen.
class KitCalendar : public QWidget {
    Q_OBJECT
public:
    explicit KitCalendar(QWidget* parent = nullptr);

    void setRange(const QDate& minimum, const QDate& maximum);
    // Days for which `dimmed` answers true are drawn in the secondary text colour (they
    // stay selectable).
    void setDayDimmed(std::function<bool(const QDate&)> dimmed);
    void setSelectedDate(const QDate& date); // also shows its month
    QDate selectedDate() const { return m_selected; }
    void showMonth(int year, int month);
    int shownYear() const { return m_year; }
    int shownMonth() const { return m_month; }
    QString title() const;

    void showPreviousMonth();
    void showNextMonth();

signals:
    void dateSelected(const QDate& date);

private:
    void rebuild();

    QLabel* m_title;
    QToolButton* m_prev;
    QToolButton* m_next;
    std::array<QLabel*, 7> m_weekdays {};
    std::array<QPushButton*, 42> m_days {};
    std::function<bool(const QDate&)> m_dimmed;
    QDate m_minimum;
    QDate m_maximum;
    QDate m_selected;
    int m_year;
    int m_month;
};
