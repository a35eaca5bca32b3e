#pragma once

#include <QDateTime>
#include <QDialog>

#include <functional>

class KitCalendar;
class QSpinBox;
class QLabel;

// A date picker (and, when asked, time of day) in a dialog with the kit's Cancel and
// Confirm; the units next to the time fields are the kit's hour, minute and second texts.
class KitDateTimePicker : public QDialog {
    Q_OBJECT
public:
    KitDateTimePicker(
        const QDateTime& initial, const QDate& minimum, const QDate& maximum, bool withTime, QWidget* parent = nullptr);

    QDateTime value() const;
    KitCalendar* calendar() const { return m_calendar; }

    // Opens window-modally; `chosen` receives the value after Confirm only.
    static KitDateTimePicker* pick(QWidget* anchor, const QDateTime& initial, const QDate& minimum,
        const QDate& maximum, bool withTime, std::function<void(QDateTime)> chosen);

private:
    KitCalendar* m_calendar;
    QSpinBox* m_hour = nullptr;
    QSpinBox* m_minute = nullptr;
    QSpinBox* m_second = nullptr;
    QTime m_time;
};
