/*
 * Shows alarms as a paged list of cards, with the model deciding what to load and the widgets only
 * following it. Filters, search, scrolling, retry and pull-to-refresh ask m_model for a request;
 * start() renders the new state and runs fetch(), which hands the answer back together with its
 * request so that the model can turn down an outdated one. render() then brings the widgets in
 * line with the model. m_shown links the two sides: it counts the alarms that already have a card,
 * so it has to be reset whenever the card column is emptied.
 */
#include "ui/alarms/alarm_center_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/l10n/platform_error_text.h"
#include "app/pages/page_parts.h"
#include "app/settings/language.h"
#include "core/log.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_busy_circle.h"
#include "kit/kit_button.h"
#include "kit/kit_paged_list.h"
#include "kit/kit_resources.h"
#include "kit/kit_text.h"
#include "model/platform_labels.h"
#include "platform/entity_query_service.h"
#include "platform/enum_text.h"
#include "platform/thingsboard_client.h"
#include "platform/thingsboard_error.h"
#include "ui/alarms/alarm_card.h"
#include "ui/alarms/alarm_configure_page.h"
#include "ui/alarms/logic/alarm_rules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

using namespace brenmor_client;
using kit::textLabel;

namespace {

// The severities in the drop-down's order, and the statuses.
const std::vector<AlarmSeverity>& severityOptions()
{
    static const std::vector<AlarmSeverity> options {AlarmSeverity::INDETERMINATE, AlarmSeverity::WARNING,
        AlarmSeverity::MINOR, AlarmSeverity::MAJOR, AlarmSeverity::CRITICAL};
    return options;
}

const std::vector<AlarmStatus>& statusOptions()
{
    static const std::vector<AlarmStatus> options {
        AlarmStatus::ACTIVE_UNACK, AlarmStatus::ACTIVE_ACK, AlarmStatus::CLEARED_UNACK, AlarmStatus::CLEARED_ACK};
    return options;
}

// The language is looked up on each call, so a label is right for the moment it is made and has to
// be asked for again after a language change.
QString severityLabel(AlarmSeverity severity)
{
    return alarmSeverityLabel(toAppLanguage(AppL10n::current().language()), toShortString(severity));
}

// The filter row: the drop-downs on the left, the contacts button on the right; when the
// page is too narrow for all three, the button goes below the drop-downs, right-aligned,
// instead of squeezing the texts.
class FilterRow : public QWidget {
public:
    // Takes the controls over as children of the row, whatever parent they were made with, so they
    // are deleted with it.
    FilterRow(std::vector<QWidget*> dropDowns, QWidget* button, QWidget* parent)
        : QWidget(parent)
        , m_grid(new QGridLayout(this))
        , m_dropDowns(std::move(dropDowns))
        , m_button(button)
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(8);
        m_grid->setVerticalSpacing(6);
        for (QWidget* w : m_dropDowns) {
            w->setParent(this);
        }
        m_button->setParent(this);
        // m_wide is already true here; it is m_placed being false that lets this first call past
        // the early return in place().
        place(true);
    }

    // Places the controls again for the current width and texts.
    void relayout() { place(fits(width())); }
    bool wide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        relayout();
    }

private:
    // Adds up the preferred widths with one gap per drop-down and one more. With a button of 120,
    // drop-downs of 90 and 80 and a gap of 8 that is 120 + 98 + 88 + 8 = 314, so a width of 314
    // fits and 313 does not.
    bool fits(int width) const
    {
        int needed = m_button->sizeHint().width();
        for (QWidget* w : m_dropDowns) {
            needed += w->sizeHint().width() + m_grid->horizontalSpacing();
        }
        return needed + m_grid->horizontalSpacing() <= width;
    }

    // Does nothing when the arrangement is already the wanted one, as each resize comes through
    // here. With two drop-downs they take columns 0 and 1 and column 2 takes the spare width; the
    // button goes to column 3 when wide, else to row 1 across columns 0 to 3.
    void place(bool wide)
    {
        if (m_placed && wide == m_wide) {
            return;
        }
        m_placed = true;
        m_wide = wide;
        // Removing a control only takes it out of the grid; it stays a child of the row. On the
        // first call the grid is still empty and this changes nothing.
        for (QWidget* w : m_dropDowns) {
            m_grid->removeWidget(w);
        }
        m_grid->removeWidget(m_button);
        const int n = int(m_dropDowns.size());
        for (int c = 0; c < n; ++c) {
            m_grid->addWidget(m_dropDowns[std::size_t(c)], 0, c);
            m_grid->setColumnStretch(c, 0);
        }
        m_grid->setColumnStretch(n, 1);
        if (wide) {
            m_grid->addWidget(m_button, 0, n + 1);
        } else {
            m_grid->addWidget(m_button, 1, 0, 1, n + 2, Qt::AlignRight);
        }
    }

    QGridLayout* m_grid;
    std::vector<QWidget*> m_dropDowns;
    QWidget* m_button;
    bool m_placed = false;
    bool m_wide = true;
};

// Builds a box with a stretch above a centred label and returns the label through `text`. The
// stretch below is left to the caller, so that a button can still go between the label and that
// stretch.
QWidget* centred(QWidget* parent, QLabel*& text)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    text = textLabel(QString(), 14, false, KitResources::style().secondaryText, box);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    return box;
}

} // namespace

// m_model takes its id from m_project, because the parameter has been moved from by then; this
// relies on m_project being declared before m_model.
AlarmCenterPage::AlarmCenterPage(PageContextPtr context, ProjectInfo project, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_project(std::move(project))
    , m_model(m_project.id)
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);

    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);

    m_severityButton = new QPushButton(column);
    m_severityButton->setObjectName(QStringLiteral("severityFilter"));
    m_statusButton = new QPushButton(column);
    m_statusButton->setObjectName(QStringLiteral("statusFilter"));
    for (QPushButton* b : {m_severityButton, m_statusButton}) {
        // The menus start empty; updateFilterButtons() fills them and makes them anew whenever a
        // choice or the language changes.
        b->setMenu(new QMenu(b));
        b->setFlat(true);
    }
    m_contacts = new KitButton(KitButton::Kind::light, QString(), column);
    m_contacts->setObjectName(QStringLiteral("contactsButton"));
    m_filters = new FilterRow({m_severityButton, m_statusButton}, m_contacts, column);
    layout->addWidget(m_filters);

    m_search = new QLineEdit(column);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);

    m_stack = new QStackedWidget(column);
    m_spinner = new QWidget(m_stack);
    m_spinner->setObjectName(QStringLiteral("firstPageLoading"));
    (new QVBoxLayout(m_spinner))->addWidget(new KitBusyCircle(28, m_spinner), 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinner);

    m_failed = centred(m_stack, m_failedText);
    auto* retry = new KitButton(KitButton::Kind::primary, QString(), m_failed);
    retry->setObjectName(QStringLiteral("retryButton"));
    static_cast<QVBoxLayout*>(m_failed->layout())->addWidget(retry, 0, Qt::AlignHCenter);
    static_cast<QVBoxLayout*>(m_failed->layout())->addStretch(1);
    m_stack->addWidget(m_failed);

    m_empty = centred(m_stack, m_emptyText);
    static_cast<QVBoxLayout*>(m_empty->layout())->addStretch(1);
    m_stack->addWidget(m_empty);

    m_list = new KitPagedList(m_stack);
    // All cards share one host that is a single item of the list, so the retry button and the end
    // strip stay below them however many cards are added.
    m_cardHost = new QWidget();
    m_cardColumn = new QVBoxLayout(m_cardHost);
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(10);
    m_list->appendItem(m_cardHost);
    m_moreFailed = new KitButton(KitButton::Kind::light, QString());
    m_moreFailed->setObjectName(QStringLiteral("loadMoreRetry"));
    m_moreFailed->hide();
    m_list->appendItem(m_moreFailed);
    m_end = new QWidget();
    m_end->setFixedHeight(24);
    m_end->hide();
    m_list->appendItem(m_end);
    m_stack->addWidget(m_list);
    layout->addWidget(m_stack, 1);
    s.body->addWidget(column, 1);

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kSearchDebounceMs);
    m_pullLimit = new QTimer(this);
    m_pullLimit->setSingleShot(true);
    m_pullLimit->setInterval(kRefreshLimitMs);

    // Starting a running timer again sets it back to its full time, so a burst of typing gives one
    // search: changes at 0, 100 and 300 ms lead to a single timeout at 620 ms.
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_debounce->start(); });
    connect(m_debounce, &QTimer::timeout, this, [this] {
        // The text is read when the timer fires, not when it was typed. An empty result means that
        // the model sees nothing to load.
        if (const auto request = m_model.applySearch(m_search->text())) {
            start(*request);
        }
    });
    connect(m_contacts, &QPushButton::clicked, this, &AlarmCenterPage::openContacts);
    // Both retry buttons use the same call as scrolling; the model's next() knows which page is
    // due, so the page keeps no number of its own.
    connect(retry, &QPushButton::clicked, this, &AlarmCenterPage::loadMore);
    connect(m_moreFailed, &QPushButton::clicked, this, &AlarmCenterPage::loadMore);
    // The list's own paging is not used: it asks before the cards are laid out.
    if (auto* scroll = m_list->findChild<QScrollArea*>()) {
        // Without a scroll area in the list m_scrollBar stays null and onScrolled() is not
        // connected; further pages then come from the filling step in fetch() or a retry.
        m_scrollBar = scroll->verticalScrollBar();
        connect(m_scrollBar, &QScrollBar::valueChanged, this, &AlarmCenterPage::onScrolled);
    }
    connect(m_list, &KitPagedList::refreshRequested, this, [this] {
        // Must be set before refreshPaging(), which renders at once: with the flag set, render()
        // keeps the list in view instead of switching to the spinner.
        m_pulling = true;
        m_pullLimit->start();
        refreshPaging();
    });
    // Running into the limit only ends the pull indicator. The request goes on, and its page is
    // still shown if it is current when it comes.
    connect(m_pullLimit, &QTimer::timeout, this, &AlarmCenterPage::finishPull);

    AppLocalizer::bind(this, [this, bar = s.bar, retry] {
        const AppL10n& t = AppL10n::current();
        bar->setTitle(t.alarmCenterTitle());
        m_contacts->setText(t.alarmNotificationConfigButton());
        m_search->setPlaceholderText(t.alarmSearchHint());
        m_failedText->setText(t.alarmsLoadFailed());
        retry->setText(t.alarmsRetry());
        m_emptyText->setText(QStringLiteral("\u24D8\n") + t.noRelatedAlarms());
        m_moreFailed->setText(t.alarmsLoadMoreFailed());
        updateFilterButtons();
        // The cards' texts follow when they are built again.
        QLayoutItem* item = nullptr;
        while ((item = m_cardColumn->takeAt(0)) != nullptr) {
            if (item->widget()) {
                item->widget()->deleteLater();
            }
            delete item;
        }
        // With the column empty and the count at zero, render() makes a card for each alarm the
        // model already holds, so a language change needs no new request.
        m_shown = 0;
        render();
    });
    // Comes last because start() renders at once and needs the widgets created above.
    loadMore();
}

AlarmCenterPage::~AlarmCenterPage()
{
    m_model.cancel();
}

// Reads the cards from the layout, so they come in the alarms' order and those taken out but not
// yet deleted are left out. The pointers are good only until the column is next rebuilt.
QList<AlarmCard*> AlarmCenterPage::cards() const
{
    QList<AlarmCard*> out;
    for (int i = 0; i < m_cardColumn->count(); ++i) {
        if (auto* card = qobject_cast<AlarmCard*>(m_cardColumn->itemAt(i)->widget())) {
            out << card;
        }
    }
    return out;
}

QString AlarmCenterPage::stateText() const
{
    switch (m_model.listState()) {
    case AlarmCenterModel::ListState::firstFailed:
        return m_failedText->text();
    case AlarmCenterModel::ListState::empty:
        // m_emptyText shows a symbol on a line of its own above this text, so the plain text is
        // returned instead of the label's.
        return AppL10n::current().noRelatedAlarms();
    case AlarmCenterModel::ListState::firstLoading:
        return {};
    case AlarmCenterModel::ListState::items:
        break;
    }
    // Reached only with items in the list, where a failed further page is reported by the footer
    // while the cards stay in view.
    return m_model.footer() == AlarmCenterModel::Footer::moreFailed ? m_moreFailed->text() : QString();
}

void AlarmCenterPage::chooseStatus(const QString& value)
{
    if (const auto request = m_model.selectStatus(value)) {
        start(*request);
    }
    // Needed even when no request came back: triggering a checkable action flips its tick, so
    // choosing the entry already in force would leave it unticked until the menu is rebuilt.
    updateFilterButtons();
}

void AlarmCenterPage::chooseSeverity(const QString& value)
{
    if (const auto request = m_model.selectSeverity(value)) {
        start(*request);
    }
    updateFilterButtons();
}

// May be called as often as the scroll bar moves, since nothing happens unless next() returns a
// request.
void AlarmCenterPage::loadMore()
{
    if (const auto request = m_model.next()) {
        start(*request);
    }
}

void AlarmCenterPage::refreshPaging()
{
    start(m_model.refresh());
}

void AlarmCenterPage::setRefreshLimit(int ms)
{
    m_pullLimit->setInterval(ms);
}

// Renders first, so that the state the model took on when it made the request is visible during
// the wait. The lambda captures by reference and so has to be called before this method returns;
// fetch() takes the request by value and keeps it in its own coroutine frame.
void AlarmCenterPage::start(AlarmCenterModel::Request request)
{
    render();
    QCoro::Task<> loading = m_calls.run([&] { return fetch(std::move(request)); });
    Q_UNUSED(loading);
}

// Awaits one page and applies it. The page widget may be deleted during the wait, so after the
// co_await no member is used until `self` has been checked.
QCoro::Task<> AlarmCenterPage::fetch(AlarmCenterModel::Request request)
{
    QPointer<AlarmCenterPage> self(this);
    // A copy in the coroutine's own frame, so the platform is reached without going through the
    // page's members.
    PageContextPtr context = m_context;
    // Stays empty when the call throws, which is how failure is told from success below; a page
    // without alarms still counts as a page.
    std::optional<PageData<AlarmData>> page;
    QString failure;
    try {
        QCoro::Task<PageData<AlarmData>> asking
            = context->platform().getEntityQueryService().findAlarmDataByQuery(request.query);
        page = co_await std::move(asking);
    } catch (...) {
        failure = platformErrorText(std::current_exception());
        debugLog(QStringLiteral("加载告警失败: ") + failure);
    }
    if (!self) {
        co_return;
    }
    const bool current
        = page ? m_model.applyPage(request, std::move(page->data), page->hasNext) : m_model.failPage(request, failure);
    // An answer to an outdated request changes nothing here, not even m_pulling, so a pull goes on
    // waiting for its own answer or for the limit.
    if (!current) {
        co_return;
    }
    if (m_pulling) {
        finishPull();
    }
    render();
    // The next page comes at once when the cards do not fill the list; otherwise
    // scrolling near the end asks for it.
    // (New cards are not shown yet, so the column's own size hint leaves them out.)
    int cardsHeight = 0;
    // Stops measuring once the list is filled. In a list 600 high, cards of 140 with a spacing of
    // 10 count 150 each: three give 450 and the next page is asked for, four give 600 and it is
    // left to scrolling.
    for (int i = 0; i < m_cardColumn->count() && cardsHeight < m_list->height(); ++i) {
        if (QWidget* card = m_cardColumn->itemAt(i)->widget()) {
            cardsHeight += card->sizeHint().height() + m_cardColumn->spacing();
        }
    }
    if (m_model.footer() == AlarmCenterModel::Footer::loadingMore && cardsHeight < m_list->height()) {
        // The fetch started here makes the same check when it ends, so pages follow one another
        // until the list is filled or the footer changes.
        loadMore();
    }
}

void AlarmCenterPage::onScrolled()
{
    const QScrollBar* bar = m_scrollBar;
    // At least 1, so that an empty column does not lead to a division by zero below.
    const int cards = std::max(1, m_cardColumn->count());
    // Within three cards of the end.
    const int nearEnd = 3 * m_cardHost->height() / cards;
    if (bar && bar->maximum() > 0 && bar->maximum() - bar->value() <= nearEnd) {
        loadMore();
    }
}

// Called by the limit timer as well as by fetch(). Whichever comes first clears the flag, so
// finishRefresh() runs once per pull.
void AlarmCenterPage::finishPull()
{
    m_pullLimit->stop();
    if (m_pulling) {
        m_pulling = false;
        m_list->finishRefresh();
    }
}

// Can be called at any time: it picks the visible stack page from the model's state, adds the
// cards still lacking and sets the footer, and a second call without a change in the model adds
// nothing.
void AlarmCenterPage::render()
{
    using ListState = AlarmCenterModel::ListState;
    const ListState state = m_model.listState();
    switch (state) {
    case ListState::firstLoading:
        m_stack->setCurrentWidget(m_pulling ? static_cast<QWidget*>(m_list) : m_spinner);
        break;
    case ListState::firstFailed:
        m_stack->setCurrentWidget(m_failed);
        break;
    case ListState::empty:
        m_stack->setCurrentWidget(m_empty);
        break;
    case ListState::items:
        m_stack->setCurrentWidget(m_list);
        break;
    }
    const auto& alarms = m_model.alarms();
    // A reload clears the list before its first page comes; new pages are appended.
    if (m_shown > alarms.size()) {
        // Only counts are compared, so this relies on start() rendering while the reloaded list is
        // still empty: 40 cards against 0 alarms clears the column. Without that render, 20 old
        // cards would pass for a new page of 20.
        QLayoutItem* item = nullptr;
        while ((item = m_cardColumn->takeAt(0)) != nullptr) {
            if (item->widget()) {
                // deleteLater() waits for the event loop, so the card is hidden now to keep it
                // from showing until then.
                item->widget()->hide();
                item->widget()->deleteLater();
            }
            delete item;
        }
        m_shown = 0;
    }
    // The cards' callbacks hold this guarded pointer instead of `this`, so one that runs after the
    // page is gone does nothing.
    QPointer<AlarmCenterPage> self(this);
    // m_shown is both the index and the running count, so the loop goes on where the last render
    // stopped and existing cards are left alone.
    for (; m_shown < alarms.size(); ++m_shown) {
        AlarmCardActions actions;
        actions.client = &m_context->platform();
        actions.onChanged = [self] {
            if (self) {
                self->refreshPaging();
            }
        };
        actions.createWorkorder = [self](const AlarmInfo& alarm) {
            if (!self) {
                return;
            }
            // The editor's result is not used and nothing reloads.
            self->m_context->pushRoute(pageroutes::alarmWorkorder, alarm);
        };
        m_cardColumn->addWidget(new AlarmCard(alarms[m_shown], std::move(actions), m_cardHost));
    }
    const AlarmCenterModel::Footer footer = m_model.footer();
    m_moreFailed->setVisible(footer == AlarmCenterModel::Footer::moreFailed);
    m_end->setVisible(footer == AlarmCenterModel::Footer::end);
}

// Builds both menus from scratch, so that labels, ticks and button texts all match the current
// language and the model's filters. A button without a filter shows the filter's name instead of a
// value.
void AlarmCenterPage::updateFilterButtons()
{
    const AppL10n& t = AppL10n::current();
    const auto& severity = m_model.severityFilter();
    const auto& status = m_model.statusFilter();
    m_severityButton->setText((severity ? severityLabel(*severity) : t.alarmFilterSeverity()));
    m_statusButton->setText((status ? alarmStatusText(t, *status) : t.alarmFilterStatus()));

    QMenu* severities = m_severityButton->menu();
    severities->clear();
    auto addSeverity = [this, severities](const QString& label, const QString& value, bool selected) {
        QAction* action = severities->addAction(label);
        action->setCheckable(true);
        action->setChecked(selected);
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, value] { chooseSeverity(value); });
    };
    // The empty value stands for "all". An empty optional equals no severity, so without a filter
    // this is the one entry ticked.
    addSeverity(t.alarmFilterAll(), QString(), !severity);
    for (AlarmSeverity s : severityOptions()) {
        addSeverity(severityLabel(s), toShortString(s), severity == s);
    }

    QMenu* statuses = m_statusButton->menu();
    statuses->clear();
    auto addStatus = [this, statuses](const QString& label, const QString& value, bool selected) {
        QAction* action = statuses->addAction(label);
        action->setCheckable(true);
        action->setChecked(selected);
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, value] { chooseStatus(value); });
    };
    addStatus(t.alarmFilterAll(), QString(), !status);
    for (AlarmStatus s : statusOptions()) {
        addStatus(alarmStatusText(t, s), toShortString(s), status == s);
    }
    // The new texts may change the preferred widths without the row being resized, so the fit is
    // checked here. The cast holds because the constructor puts a FilterRow in m_filters; the
    // header sees a plain QWidget as the class is local to this file.
    static_cast<FilterRow*>(m_filters)->relayout();
}

void AlarmCenterPage::openContacts()
{
    // A context without a push function leaves the button without effect.
    if (m_context->push) {
        m_context->push(new AlarmConfigurePage(m_context, m_project));
    }
}
