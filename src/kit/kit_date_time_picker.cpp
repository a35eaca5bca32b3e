/*
 * Builds a dialog around a calendar and, when asked, three spin boxes for the time, and turns
 * their state into one QDateTime. The constructor lays out the widgets, pick() opens the dialog
 * and reports through a callback, and value() reads the widgets at the moment it is called. m_time
 * keeps the starting time for the form that has no time fields.
 */
#include "kit/kit_date_time_picker.h"

#include "kit/kit_button.h"
#include "kit/kit_calendar.h"
#include "kit/kit_resources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

KitDateTimePicker::KitDateTimePicker(
    const QDateTime& initial, const QDate& minimum, const QDate& maximum, bool withTime, QWidget* parent)
    : QDialog(parent)
    , m_calendar(new KitCalendar(this))
    , m_time(initial.time())
{
    auto* column = new QVBoxLayout(this);
    m_calendar->setRange(minimum, maximum);
    m_calendar->setSelectedDate(initial.date());
    column->addWidget(m_calendar);
    if (withTime) {
        auto* row = new QHBoxLayout();
        // `unit` is a reference to the caller's pointer, so the label made here reaches the locals
        // below, which the text callback then copies.
        const auto addField = [this, row](int max, int value, QLabel*& unit) {
            auto* box = new QSpinBox(this);
            box->setRange(0, max);
            box->setValue(value);
            // Stepping up from 59 gives 0 and down from 0 gives 59; nothing is carried into the
            // neighbouring field.
            box->setWrapping(true);
            unit = new QLabel(this);
            row->addWidget(box);
            row->addWidget(unit);
            return box;
        };
        QLabel* hourUnit = nullptr;
        QLabel* minuteUnit = nullptr;
        QLabel* secondUnit = nullptr;
        // An invalid initial time reports -1 for each part, which the box's range raises to 0.
        m_hour = addField(23, m_time.hour(), hourUnit);
        m_minute = addField(59, m_time.minute(), minuteUnit);
        m_second = addField(59, m_time.second(), secondUnit);
        row->addStretch();
        column->addLayout(row);
        KitResources::followTexts(this, [hourUnit, minuteUnit, secondUnit] {
            const KitTexts t = KitResources::texts();
            hourUnit->setText(t.hour);
            minuteUnit->setText(t.minute);
            secondUnit->setText(t.second);
        });
    }
    auto* buttons = new QHBoxLayout();
    auto* cancel = new KitButton(KitButton::Kind::light, QString(), this);
    auto* confirm = new KitButton(KitButton::Kind::primary, QString(), this);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    KitResources::followTexts(this, [cancel, confirm] {
        cancel->setText(KitResources::texts().cancel);
        confirm->setText(KitResources::texts().confirm);
    });
    // A panel of its own over the page, like the kit's other dialogs.
    KitResources::followStyle(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, KitResources::style().surface);
        pal.setColor(QPalette::WindowText, KitResources::style().text);
        setPalette(pal);
    });
}

QDateTime KitDateTimePicker::value() const
{
    // The three boxes are created together, so testing m_hour covers them all. With the boxes a
    // start of 14:30:15.250 comes back as 14:30:15.000; without them it keeps its milliseconds.
    const QTime time = m_hour ? QTime(m_hour->value(), m_minute->value(), m_second->value()) : m_time;
    return QDateTime(m_calendar->selectedDate(), time);
}

KitDateTimePicker* KitDateTimePicker::pick(QWidget* anchor, const QDateTime& initial, const QDate& minimum,
    const QDate& maximum, bool withTime, std::function<void(QDateTime)> chosen)
{
    auto* picker = new KitDateTimePicker(initial, minimum, maximum, withTime, anchor);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // Deletion on close is deferred to the event loop, so the widgets can still be read when
    // `accepted` arrives. With the picker as context, the connection ends together with the
    // captured pointer.
    connect(picker, &QDialog::accepted, picker, [picker, chosen = std::move(chosen)] {
        if (chosen) {
            chosen(picker->value());
        }
    });
    picker->setWindowModality(Qt::WindowModal);
    picker->open();
    return picker;
}
