/*
 * Lets the user choose the targets and days a record job covers. Each widget keeps its choice in a
 * plain value, changes that value and then calls its own render to bring texts, icons and marks
 * into line, so callers read the value and not the controls. For dates, the selector opens a modal
 * picker and takes over its days when it is accepted. Whether those days form a range is decided
 * by the selector and not by the picker.
 */
#include "ui/measurement/record_selectors.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/flow_layout.h"
#include "kit/kit_button.h"
#include "kit/kit_calendar.h"
#include "kit/kit_layout.h"
#include "kit/kit_resources.h"
#include "kit/kit_tag.h"
#include "kit/kit_toast.h"
#include "ui/measurement/measurement_icons.h"
#include "ui/measurement/measurement_widgets.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The tags are built once from the ids given here, so the set of targets stays fixed for the life
// of the widget and only the selection changes.
TargetSelector::TargetSelector(QStringList targetIds, QWidget* parent)
    : QWidget(parent)
    , m_selection(std::move(targetIds))
    , m_title(kit::sectionTitle(this))
    , m_all(new QToolButton(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* head = new QHBoxLayout();
    head->addWidget(m_title);
    head->addStretch(1);
    m_all->setObjectName(QStringLiteral("allTargets"));
    m_all->setAutoRaise(true);
    m_all->setCursor(Qt::PointingHandCursor);
    m_all->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    head->addWidget(m_all);
    column->addLayout(head);
    auto* tags = new QWidget(this);
    auto* flow = new FlowLayout(tags, 12, 8);
    for (const QString& id : m_selection.targets()) {
        // The tag's text has to stay the plain id, as render looks up the selection by it.
        auto* tag = new KitChoiceTag(id, KitChoiceTag::Look::box, false, tags);
        tag->setObjectName(QStringLiteral("target-") + id);
        flow->addWidget(tag);
        m_tags.append(tag);
        // `id` is captured by value, because the loop variable is a reference that ends with its
        // pass.
        connect(tag, &QPushButton::clicked, this, [this, id] { toggle(id); });
    }
    column->addWidget(tags);
    connect(m_all, &QToolButton::clicked, this, [this] { toggleAll(); });
    AppLocalizer::bind(this, [this] {
        m_title->setText(AppL10n::current().recordSelectTarget());
        m_all->setText(AppL10n::current().recordAllTargets());
    });
    // Icons are painted in the style's colours and have to be made anew when it changes. The
    // language binding above can do without render, since the tags show ids and not translated
    // texts.
    KitResources::followStyle(this, [this] { render(); });
}

void TargetSelector::toggleAll()
{
    m_selection.toggleAll();
    render();
}

// The selection is changed first; render then sets the marks of all tags and the "All" icon from
// it, as one tag can move that icon between none, some and all.
void TargetSelector::toggle(const QString& id)
{
    m_selection.toggle(id);
    render();
}

void TargetSelector::render()
{
    const KitStyle& s = KitResources::style();
    // The button is not checkable, so its icon alone tells the three states apart.
    switch (m_selection.allState()) {
    case TargetSelection::AllState::all:
        m_all->setIcon(measureIcon(MeasureIcon::allChecked, s.brand));
        break;
    case TargetSelection::AllState::some:
        m_all->setIcon(measureIcon(MeasureIcon::someChecked, s.brand));
        break;
    case TargetSelection::AllState::none:
        m_all->setIcon(measureIcon(MeasureIcon::noneChecked, s.secondaryText));
        break;
    }
    for (KitChoiceTag* tag : m_tags) {
        tag->setChecked(m_selection.isSelected(tag->text()));
    }
}

DateRangePicker::DateRangePicker(const DatePickerSetup& setup, QWidget* parent)
    : QDialog(parent)
    , m_calendar(new KitCalendar(this))
    , m_range(new QLabel(this))
{
    setObjectName(QStringLiteral("dateRangePicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    QLabel* title = kit::sectionTitle(this);
    column->addWidget(title, 0, Qt::AlignHCenter);
    m_range->setAlignment(Qt::AlignCenter);
    column->addWidget(m_range);
    m_calendar->setRange(setup.first, setup.last);
    column->addWidget(m_calendar, 1);
    auto* buttons = new QHBoxLayout();
    auto* cancel = new KitButton(KitButton::Kind::light, QString(), this);
    auto* confirm = new KitButton(KitButton::Kind::primary, QString(), this);
    confirm->setObjectName(QStringLiteral("confirmRange"));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Cancelling leaves the selector's range alone, as openPicker listens to `accepted` only.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Accepts with any number of picked days; takePicked turns down what does not make a range.
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_calendar, &KitCalendar::dateSelected, this, [this](const QDate& day) { pick(day); });
    // The range line holds a translated word between its two dates, so it is rebuilt along with
    // the button texts.
    AppLocalizer::bind(this, [this, title, cancel, confirm] {
        title->setText(AppL10n::current().recordSelectTimeRange());
        cancel->setText(AppL10n::current().cancel());
        confirm->setText(AppL10n::current().confirm());
        render();
    });
    // Preselected days are used only as a pair. As two days are then already picked, the first tap
    // starts a new range instead of extending this one.
    if (setup.preselectFrom.isValid() && setup.preselectTo.isValid()) {
        m_picked = {setup.preselectFrom, setup.preselectTo};
        m_calendar->setSelectedDate(setup.preselectTo);
    }
    // As wide as the window allows up to 450, 60 % of the screen high.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->availableSize() : QSize(800, 600);
    // An available area of 1920 x 1080 gives 450 x 648. At a height of 500 the share would be 300,
    // so the minimum of 360 applies, as it does for the 800 x 600 assumed when there is no screen.
    resize(std::min(area.width(), 450), std::max(360, area.height() * 6 / 10));
    // Needed again here, because the preselected days were set after the language binding.
    render();
}

// Tapping the 12th and then the 3rd gives 3rd to 12th; a tap on the 20th after that leaves only
// the 20th. Tapping one day twice stores it twice, which counts as a range of that single day.
void DateRangePicker::pick(const QDate& day)
{
    if (m_picked.size() != 1) {
        m_picked = {day};
    } else {
        m_picked.append(day);
        std::sort(m_picked.begin(), m_picked.end());
    }
    // Marks the day tapped last, which after sorting may be the start of the range and not its
    // end.
    m_calendar->setSelectedDate(day);
    render();
}

void DateRangePicker::render()
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    if (m_picked.size() == 2) {
        m_range->setText(m_picked[0].toString(format) + QLatin1Char(' ') + AppL10n::current().recordRangeTo()
            + QLatin1Char(' ') + m_picked[1].toString(format));
        // The two days are copied because the calendar is handed a function that outlives this
        // call, while m_picked changes with the next tap. Both ends count as inside the range.
        const QDate from = m_picked[0];
        const QDate to = m_picked[1];
        // Days outside the range are drawn faint.
        m_calendar->setDayDimmed([from, to](const QDate& d) { return d < from || d > to; });
    } else {
        // With one day picked, the trailing dots show that the end is still to come. The function
        // of an earlier range is replaced too, so its limits no longer apply.
        m_range->setText(m_picked.isEmpty() ? QString() : m_picked[0].toString(format) + QStringLiteral(" …"));
        m_calendar->setDayDimmed({});
    }
}

DateRangeSelector::DateRangeSelector(std::function<qint64()> now, QWidget* parent)
    : QWidget(parent)
    , m_now(std::move(now))
    , m_title(kit::sectionTitle(this))
    , m_box(new QToolButton(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(m_title);
    m_box->setObjectName(QStringLiteral("dateRange"));
    m_box->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_box->setMinimumHeight(40);
    m_box->setCursor(Qt::PointingHandCursor);
    auto* chevron = new QLabel(m_box);
    chevron->setObjectName(QStringLiteral("chevron"));
    // A layout inside the button holds the arrow at its right edge. The arrow takes 18 px plus the
    // 10 px margin, 28 in all, which fits in the 32 px right padding that render sets, so long
    // range texts do not run under it.
    auto* inner = new QHBoxLayout(m_box);
    inner->setContentsMargins(0, 0, 10, 0);
    inner->addStretch(1);
    inner->addWidget(chevron);
    column->addWidget(m_box);
    connect(m_box, &QToolButton::clicked, this, [this] { openPicker(); });
    AppLocalizer::bind(this, [this] {
        m_title->setText(AppL10n::current().recordTimeRange());
        render();
    });
    // The style sheet written by render contains fixed colour values, so a style change has to
    // write it again along with the two icons.
    KitResources::followStyle(this, [this, chevron] {
        const KitStyle& s = KitResources::style();
        m_box->setIcon(measureIcon(MeasureIcon::calendar, s.secondaryText));
        chevron->setPixmap(measureIcon(MeasureIcon::chevronDown, s.secondaryText, 18).pixmap(18, 18));
        render();
    });
}

void DateRangeSelector::render()
{
    const KitStyle& s = KitResources::style();
    // Without a range the box shows a prompt, in the secondary colour to set it apart from a
    // chosen range.
    const QColor textColor = m_range ? s.text : s.secondaryText;
    m_box->setText(m_range ? dateRangeText(*m_range, AppL10n::current().recordRangeTo())
                           : AppL10n::current().recordSelectTimeRange());
    // name() yields the colour without its alpha, so these three colours are drawn opaque.
    m_box->setStyleSheet(QStringLiteral("QToolButton{border:1px solid %1;border-radius:4px;background:%2;color:%3;"
                                        "padding:6px 32px 6px 10px;text-align:left;}")
                             .arg(s.divider.name(), s.surface.name(), textColor.name()));
}

// The only place that sets m_range: a later valid pick replaces it, but nothing clears it again.
void DateRangeSelector::takePicked(const QList<QDate>& days)
{
    const std::optional<DateRange> range = rangeFromPickedDays(days);
    if (!range) {
        KitToast::show(this, AppL10n::current().recordSelectCorrectRange());
        return;
    }
    m_range = range;
    render();
}

DateRangePicker* DateRangeSelector::openPicker()
{
    // The system clock steps in only when no clock function was given; what a given one returns is
    // used as it is.
    const qint64 now = m_now ? m_now() : QDateTime::currentMSecsSinceEpoch();
    auto* picker = new DateRangePicker(datePickerSetup(m_range, now), window());
    // The picker deletes itself once closed, so the returned pointer must not be used after that.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::WindowModal);
    // The days are read while `accepted` is being handled, when the picker still exists. With
    // `this` as context, the connection also ends if the selector is destroyed first.
    connect(picker, &QDialog::accepted, this, [this, picker] { takePicked(picker->picked()); });
    // Returns at once instead of waiting for the choice, so the result arrives only through the
    // connection above.
    picker->open();
    return picker;
}
