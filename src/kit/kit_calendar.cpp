/*
 * Shows one month as a fixed grid of six weeks of day buttons. The shown month and the selected
 * date are separate state: paging moves only the month, while a click on a day sets the selection
 * and may move the month too. Changes to either, to the range or to the dimming end in rebuild(),
 * which refreshes texts, colours and enabled days. The buttons hold no date of their own, so
 * rebuild() and the click handler must both map positions through calendarGrid().
 */
#include "kit/kit_calendar.h"

#include "kit/kit_colors.h"
#include "kit/kit_icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QString calendarMonthTitle(int year, int month, const KitTexts& texts)
{
    // The clamp keeps the index within 0 to 11: month 0 reads as the first name and 13 as the
    // last.
    return QString::number(year) + texts.yearSuffix + u' '
        + texts.months.at(static_cast<std::size_t>(qBound(1, month, 12) - 1));
}

std::array<QDate, 42> calendarGrid(int year, int month)
{
    const QDate first(year, month, 1);
    // The remainder turns Sunday's 7 into 0. 1 January 2025 is a Wednesday (3), so its grid starts
    // on Sunday 29 December 2024; a first that is a Sunday starts the grid itself.
    const QDate start = first.addDays(-(first.dayOfWeek() % 7)); // dayOfWeek: Monday 1 .. Sunday 7
    std::array<QDate, 42> days;
    // Six weeks always suffice: at most 6 leading days and 31 of the month make 37.
    for (int i = 0; i < 42; ++i) {
        days[static_cast<std::size_t>(i)] = start.addDays(i);
    }
    return days;
}

// The year and month are initialised from m_selected, so it must stay declared before them in the
// class.
KitCalendar::KitCalendar(QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_prev(new QToolButton(this))
    , m_next(new QToolButton(this))
    , m_selected(QDate::currentDate())
    , m_year(m_selected.year())
    , m_month(m_selected.month())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    auto* header = new QHBoxLayout();
    m_prev->setAutoRaise(true);
    m_next->setAutoRaise(true);
    QFont f = m_title->font();
    f.setPixelSize(16);
    f.setBold(true);
    m_title->setFont(f);
    m_title->setAlignment(Qt::AlignCenter);
    header->addWidget(m_prev);
    header->addWidget(m_title, 1);
    header->addWidget(m_next);
    column->addLayout(header);
    auto* grid = new QGridLayout();
    grid->setSpacing(2);
    for (int c = 0; c < 7; ++c) {
        m_weekdays[static_cast<std::size_t>(c)] = new QLabel(this);
        m_weekdays[static_cast<std::size_t>(c)]->setAlignment(Qt::AlignCenter);
        m_weekdays[static_cast<std::size_t>(c)]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        grid->addWidget(m_weekdays[static_cast<std::size_t>(c)], 0, c);
    }
    for (int i = 0; i < 42; ++i) {
        auto* day = new QPushButton(this);
        day->setFlat(true);
        day->setFixedSize(40, 34);
        day->setCursor(Qt::PointingHandCursor);
        connect(day, &QPushButton::clicked, this, [this, i] {
            // Worked out at the time of the click, because the same button stands for another date
            // once the month changes.
            const QDate date = calendarGrid(m_year, m_month)[static_cast<std::size_t>(i)];
            m_selected = date;
            // A day of a neighbouring month pages to that month. Either branch rebuilds before the
            // signal, so listeners find the selection and the shown month already updated.
            if (date.month() != m_month) {
                showMonth(date.year(), date.month());
            } else {
                rebuild();
            }
            emit dateSelected(date);
        });
        m_days[static_cast<std::size_t>(i)] = day;
        // Row 0 holds the weekday names, so day 0 lands in row 1 and day 41 in row 6, column 6.
        grid->addWidget(day, 1 + i / 7, i % 7);
    }
    column->addLayout(grid);
    // Room beyond what the month needs stays below it: the weekday row sits right above
    // the days however tall the calendar is made.
    column->addStretch(1);
    connect(m_prev, &QToolButton::clicked, this, &KitCalendar::showPreviousMonth);
    connect(m_next, &QToolButton::clicked, this, &KitCalendar::showNextMonth);
    KitResources::follow(this, [this] { rebuild(); });
}

void KitCalendar::setRange(const QDate& minimum, const QDate& maximum)
{
    // An invalid date leaves that end open. The selection and the shown month are not moved into
    // the new range.
    m_minimum = minimum;
    m_maximum = maximum;
    rebuild();
}

void KitCalendar::setSelectedDate(const QDate& date)
{
    // Sets the selection without emitting dateSelected(), which is kept for clicks.
    m_selected = date;
    showMonth(date.year(), date.month());
}

void KitCalendar::showMonth(int year, int month)
{
    m_year = year;
    m_month = month;
    rebuild();
}

void KitCalendar::showPreviousMonth()
{
    // Counting from the first lets QDate carry the year: January 2025 goes back to December 2024.
    const QDate d = QDate(m_year, m_month, 1).addMonths(-1);
    showMonth(d.year(), d.month());
}

void KitCalendar::showNextMonth()
{
    const QDate d = QDate(m_year, m_month, 1).addMonths(1);
    showMonth(d.year(), d.month());
}

QString KitCalendar::title() const
{
    return m_title->text();
}

void KitCalendar::setDayDimmed(std::function<bool(const QDate&)> dimmed)
{
    // An empty function removes the dimming; rebuild() tests for it before calling.
    m_dimmed = std::move(dimmed);
    rebuild();
}

void KitCalendar::rebuild()
{
    const KitTexts texts = KitResources::texts();
    const KitStyle& s = KitResources::style();
    m_title->setText(calendarMonthTitle(m_year, m_month, texts));
    m_prev->setIcon(kitIcon(KitIcon::back, s.text, 18));
    m_next->setIcon(kitIcon(KitIcon::chevronRight, s.text, 18));
    for (std::size_t c = 0; c < 7; ++c) {
        m_weekdays[c]->setText(texts.weekdays[c]);
    }
    const auto days = calendarGrid(m_year, m_month);
    for (std::size_t i = 0; i < days.size(); ++i) {
        const QDate& d = days[i];
        QPushButton* b = m_days[i];
        b->setText(QString::number(d.day()));
        // Both ends are inclusive, and an invalid bound is skipped before any comparison.
        const bool allowed = (!m_minimum.isValid() || d >= m_minimum) && (!m_maximum.isValid() || d <= m_maximum);
        b->setEnabled(allowed);
        const bool selected = d == m_selected;
        // Days of the neighbouring months are dimmed without asking the caller's function.
        const bool dimmed = d.month() != m_month || (m_dimmed && m_dimmed(d));
        // Selection wins over dimming here, but the disabled rule below replaces the text colour
        // of a day outside the range.
        const QColor fg = selected ? kitColor(KitColor::onAccent) : (dimmed ? s.secondaryText : s.text);
        b->setStyleSheet(
            QStringLiteral("QPushButton{border:none;border-radius:6px;background:%1;color:%2;}"
                           "QPushButton:disabled{color:%3;}")
                .arg(selected ? s.primary.name() : QStringLiteral("transparent"), fg.name(), s.divider.name()));
    }
}
