/*
 * Shows the user's messages in an unread tab and a tab of all, with paging, refresh, marking as
 * read and clearing. A user action first asks the list model whether it may go ahead; the
 * controller then runs the call, and its signals lead back to render(). That method brings the
 * widgets in line with the model and can be called at any time: it keeps the cards that still fit
 * and makes the single state widget below them anew. The page holds the ids shown, in order, and
 * the card of each id.
 */
#include "ui/account/notification_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "app/settings/language.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_layout.h"
#include "kit/kit_paged_list.h"
#include "kit/kit_resources.h"
#include "kit/kit_styles.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform/ums_message_service.h"
#include "ui/account/account_widgets.h"
#include "ui/account/logic/notification_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <memory>

using brenmor_client::TbClientService;

namespace {

// A level outside the listed ones gets the normal colour too, through the return after the switch.
QColor severityColor(NotificationSeverity severity)
{
    switch (severity) {
    case NotificationSeverity::critical:
        return kitColor(KitColor::messageCritical);
    case NotificationSeverity::major:
        return kitColor(KitColor::messageMajor);
    case NotificationSeverity::warning:
        return kitColor(KitColor::messageWarning);
    case NotificationSeverity::normal:
        break;
    }
    return kitColor(KitColor::messageNormal);
}

// The round mark before a card's text. Its colour is fixed when it is made, so another severity
// needs another dot.
class Dot : public QWidget {
public:
    Dot(const QColor& color, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
    {
        setObjectName(QStringLiteral("severityDot"));
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(rect());
    }

private:
    QColor m_color;
};

QLocale currentLocale()
{
    // Follows the language chosen in the app, not the system's, so the times on the cards match
    // the texts around them.
    return QLocale(languageLocaleTag(AppLocalizer::instance().language()));
}

} // namespace

// The list model is taken from the controller, so the controller has to be made first. The
// controller's sign-in test keeps a reference to `login`, which must therefore outlive the page.
NotificationPage::NotificationPage(TbClientService& login, QWidget* parent)
    : QWidget(parent)
    , m_login(login)
    , m_controller(new NotificationController(
          std::make_shared<brenmor_client::UmsMessageService>(login.client().getNopService()),
          [&login] { return login.authenticated(); }, this))
    , m_list(m_controller->list())
    , m_stack(new QStackedLayout())
    , m_signInHint(new QLabel())
    , m_paged(new KitPagedList())
    , m_content(new QWidget())
    , m_column(new QVBoxLayout(m_content))
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* top = new QHBoxLayout();
    top->setSpacing(0);
    // The buttons are made without texts; the language binding further down fills them in and does
    // so again when the language changes.
    m_unreadTab = new KitButton(KitButton::Kind::primary, QString(), column);
    m_allTab = new KitButton(KitButton::Kind::light, QString(), column);
    m_unreadTab->setObjectName(QStringLiteral("unreadTab"));
    m_allTab->setObjectName(QStringLiteral("allTab"));
    top->addWidget(m_unreadTab);
    top->addWidget(m_allTab);
    top->addStretch();
    m_clear = new KitButton(KitButton::Kind::text, QString(), column);
    m_clear->setObjectName(QStringLiteral("clearUnreadButton"));
    top->addWidget(m_clear);
    layout->addLayout(top);
    connect(m_unreadTab, &QPushButton::clicked, this, [this] { selectTab(NotificationTab::unread); });
    connect(m_allTab, &QPushButton::clicked, this, [this] { selectTab(NotificationTab::all); });
    connect(m_clear, &QPushButton::clicked, this, &NotificationPage::clearUnread);

    auto* holder = new QWidget(column);
    holder->setLayout(m_stack);
    m_signInHint->setParent(holder);
    m_signInHint->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_signInHint);
    m_paged->setParent(holder);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    // The paged list gets one item only, the content widget. Cards and the state below them are
    // placed in that widget's column by render(), without the paged list knowing of them.
    m_paged->appendItem(m_content);
    m_stack->addWidget(m_paged);
    layout->addWidget(holder, 1);
    s.body->addWidget(kit::centredColumn(column, 760), 1);

    // Signed out, no load would follow to end the refresh, so it is ended at once. Otherwise the
    // flag remembers that a refresh is open, and render() ends it when the list has stopped
    // loading.
    connect(m_paged, &KitPagedList::refreshRequested, this, [this] {
        if (!m_login.authenticated()) {
            m_paged->finishRefresh();
            return;
        }
        m_refreshing = true;
        refresh();
    });
    // When the model has no page to ask for, no load will lead to render(), so the request for
    // more is answered here.
    connect(m_paged, &KitPagedList::loadMoreRequested, this, [this] {
        if (const auto request = m_list.next()) {
            startLoad(*request);
        } else {
            m_paged->finishLoadMore(m_list.hasNext());
        }
    });
    connect(&login, &TbClientService::authenticatedChanged, this, &NotificationPage::onLoginChanged);
    connect(m_controller, &NotificationController::changed, this, [this] { render(); });
    connect(m_controller, &NotificationController::reloadWanted, this,
        [this](InboxListModel::Request request) { startLoad(request); });
    connect(m_controller, &NotificationController::notice, this, [this](const QString& text, bool failure) {
        KitToast::show(this, text, failure ? KitToast::Kind::failure : KitToast::Kind::success);
    });

    // The bar is copied into the capture because the scaffold itself is a local of this
    // constructor.
    AppLocalizer::bind(this, [this, bar = s.bar] {
        const AppL10n& t = AppL10n::current();
        bar->setTitle(t.messageCenter());
        m_unreadTab->setText(t.tabUnread());
        m_allTab->setText(t.tabAll());
        m_clear->setText(t.clearUnread());
        m_signInHint->setText(t.logInToViewMessages());
        // Texts of the cards follow on the next render.
        m_order.clear();
        render();
    });
    KitResources::followStyle(this, [this] {
        m_clear->setIcon(kitSvgIcon(account::icons::cleaning, KitResources::style().primary, 16));
        m_signInHint->setPixmap(QPixmap());
        account::setTextColor(m_signInHint, KitResources::style().secondaryText);
    });
    // Signed out, nothing is asked for; onLoginChanged() starts the first load once the user signs
    // in.
    if (m_login.authenticated()) {
        startLoad(m_list.refresh());
    }
    render();
}

NotificationPage::~NotificationPage() = default;

const InboxListModel& NotificationPage::list() const
{
    return m_list;
}

QStringList NotificationPage::shownIds() const
{
    // The ids as of the last render(), which can lag behind the model until the next one.
    return m_order;
}

QString NotificationPage::stateText() const
{
    return m_stateText;
}

bool NotificationPage::signInHintShown() const
{
    return m_stack->currentWidget() == m_signInHint;
}

// Runs for a sign-in and a sign-out alike. What ran under the former state is forgotten before a
// new load starts or the list is reset, and render() then switches between the list and the hint.
void NotificationPage::onLoginChanged()
{
    m_list.forgetRunning();
    if (m_login.authenticated()) {
        startLoad(m_list.refresh());
    } else {
        m_list.reset();
    }
    render();
}

void NotificationPage::selectTab(NotificationTab tab)
{
    // The model gives a request only when the tab needs a page; without one the tab is drawn from
    // what the model already holds.
    if (const auto request = m_list.selectTab(tab)) {
        startLoad(*request);
    }
    render();
}

void NotificationPage::refresh()
{
    startLoad(m_list.refresh());
    render();
}

// Serves both retry buttons, the one for a failed first page and the one for a later page: the
// model's next() decides which page is asked for.
void NotificationPage::retry()
{
    if (const auto request = m_list.next()) {
        startLoad(*request);
    }
    render();
}

void NotificationPage::startLoad(InboxListModel::Request request)
{
    // QCoro tasks start at once and go on after their Task object is dropped, so nothing is
    // awaited here. The outcome reaches the page through the controller's signals.
    QCoro::Task<> loading = m_calls.run([&] { return m_controller->load(request); });
    Q_UNUSED(loading);
}

void NotificationPage::markRead(const QString& id)
{
    // The model can refuse, and then no call is made. Once it agrees, the page is rendered before
    // the call starts, so that the card's button is disabled while the call runs and cannot be
    // pressed twice.
    if (!m_list.beginMarkRead(id)) {
        return;
    }
    render();
    QCoro::Task<> marking = m_calls.run([&] { return m_controller->markRead(id); });
    Q_UNUSED(marking);
}

void NotificationPage::clearUnread()
{
    // Tested before the dialog opens and, through beginClear(), again when it is answered: the
    // user may have been signed out or another clearing may have begun in between. The page itself
    // may be gone by then, hence the guarded pointer.
    if (m_list.clearing() || !m_login.authenticated()) {
        return;
    }
    const AppL10n& t = AppL10n::current();
    QPointer<NotificationPage> self(this);
    KitDialog::confirm(this, t.clearUnreadTitle(), t.clearUnreadText(), [self](bool confirmed) {
        if (!confirmed || !self || !self->m_list.beginClear(self->m_login.authenticated())) {
            return;
        }
        self->render();
        QCoro::Task<> clearing = self->m_calls.run([&] { return self->m_controller->clear(); });
        Q_UNUSED(clearing);
    });
}

// Builds a card with the texts and colours of this moment. The action button is left without a
// text, because its text and whether it can be pressed depend on the read state, which render()
// sets on every run.
QWidget* NotificationPage::makeCard(const NotificationViewData& data)
{
    const KitStyle& s = KitResources::style();
    auto* card = new account::Card(m_content);
    card->setObjectName(QStringLiteral("card_") + data.id);
    auto* title = account::textLabel(data.title, 17, true, s.text, card);
    title->setWordWrap(true);
    // Title and body come from the message, so they are shown as plain text: QLabel would
    // otherwise guess the format and could take a text with tags for rich text.
    title->setTextFormat(Qt::PlainText);
    card->body()->addWidget(title);
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    line->addWidget(new Dot(severityColor(notificationSeverity(data.level, data.body)), card));
    auto* body = account::textLabel(data.body, 14, false, s.secondaryText, card);
    body->setWordWrap(true);
    body->setTextFormat(Qt::PlainText);
    line->addWidget(body, 1);
    card->body()->addLayout(line);
    auto* rule = new QFrame(card);
    rule->setFixedHeight(1);
    rule->setStyleSheet(kitFillStyle(s.divider));
    card->body()->addWidget(rule);
    auto* foot = new QHBoxLayout();
    foot->addWidget(
        account::textLabel(notificationTimeText(data.time, currentLocale()), 12, false, s.secondaryText, card));
    foot->addStretch();
    auto* action = new KitButton(KitButton::Kind::text, QString(), card);
    // render() finds the button by this name and uses it without a null test, so both places must
    // keep the same name.
    action->setObjectName(QStringLiteral("cardAction"));
    foot->addWidget(action);
    card->body()->addLayout(foot);
    // Copied for the click handler, since `data` refers to an element of a list that is gone by
    // the time of a click.
    const QString id = data.id;
    connect(action, &QPushButton::clicked, this, [this, id] { markRead(id); });
    return card;
}

void NotificationPage::render()
{
    const bool signedIn = m_login.authenticated();
    // Both sides of the choice need a common pointer type, which the cast gives.
    m_stack->setCurrentWidget(signedIn ? static_cast<QWidget*>(m_paged) : m_signInHint);
    const bool unreadTab = m_list.tab() == NotificationTab::unread;
    m_unreadTab->setKind(unreadTab ? KitButton::Kind::primary : KitButton::Kind::light);
    m_allTab->setKind(unreadTab ? KitButton::Kind::light : KitButton::Kind::primary);
    // During a load only the button of the other tab is disabled. On the unread tab, for example,
    // "unread" stays enabled and "all" does not, so the tab cannot change under a running load.
    m_unreadTab->setEnabled(unreadTab || !m_list.loading());
    m_allTab->setEnabled(!unreadTab || !m_list.loading());
    m_clear->setEnabled(signedIn && !m_list.loading() && !m_list.clearing());
    // While clearing, the button shows the loading text without its icon; the next render() after
    // it ends puts both back.
    m_clear->setIcon(
        m_list.clearing() ? QIcon() : kitSvgIcon(account::icons::cleaning, KitResources::style().primary, 16));
    m_clear->setText(m_list.clearing() ? AppL10n::current().loading() : AppL10n::current().clearUnread());

    // Cards: acknowledged ones leave, new pages are appended (the list keeps its place);
    // anything else builds the list again.
    const QList<NotificationViewData> cards = m_list.cards();
    QStringList ids;
    for (const auto& c : cards) {
        ids << c.id;
    }
    // The ids on screen that the model still has, in the order shown.
    QStringList kept;
    for (const QString& id : std::as_const(m_order)) {
        if (ids.contains(id)) {
            kept << id;
        }
    }
    // Only cards that left are taken out when the rest still starts the new list. With a, b, c
    // shown and a, c in the model, `kept` is a, c and equals the first two ids, so b goes and the
    // other two widgets stay.
    if (kept.size() < m_order.size() && ids.mid(0, kept.size()) == kept) {
        for (const QString& id : std::as_const(m_order)) {
            if (!kept.contains(id)) {
                if (QPointer<QWidget> gone = m_cards.take(id)) {
                    // deleteLater() acts only when control is back in the event loop, so the card
                    // is hidden now to vanish at once.
                    gone->hide();
                    gone->deleteLater();
                }
            }
        }
        m_order = kept;
    }
    // True when the new ids begin with those shown: a, b followed by a, b, c needs one new card.
    // With c, a, b the beginning differs, so all cards are dropped and made again.
    const bool grows = ids.mid(0, m_order.size()) == m_order;
    if (!grows) {
        for (const auto& w : std::as_const(m_cards)) {
            if (w) {
                w->hide();
                w->deleteLater();
            }
        }
        m_cards.clear();
        m_order.clear();
    }
    for (int i = static_cast<int>(m_order.size()); i < cards.size(); ++i) {
        QWidget* card = makeCard(cards.at(i));
        m_column->insertWidget(i, card);
        m_cards.insert(cards.at(i).id, card);
        m_order << cards.at(i).id;
    }
    const AppL10n& t = AppL10n::current();
    // Runs over old and new cards alike, since a message can become read, or its call start or
    // end, without its card being made again.
    for (const auto& c : cards) {
        if (QWidget* card = m_cards.value(c.id)) {
            auto* action = card->findChild<KitButton*>(QStringLiteral("cardAction"));
            action->setText(c.unread ? t.gotIt() : t.readMessage());
            // A message already read, or one whose call is running, cannot be marked again.
            action->setEnabled(c.unread && !m_list.isRunning(c.id));
        }
    }

    // The state below the cards.
    if (m_state) {
        m_state->hide();
        // Not deleted directly: a press on a retry button reaches this line through retry(), while
        // that button, being part of this widget, is still sending its signal.
        m_state->deleteLater();
        m_state = nullptr;
    }
    m_stateText.clear();
    QWidget* state = nullptr;
    const KitStyle& s = KitResources::style();
    // The first case that fits gives the state: failed first page, other error, loading, empty
    // list. Signed out there is none and its text stays empty, as the hint takes the place of the
    // list.
    if (signedIn) {
        if (m_list.firstPageFailed()) {
            state = new QWidget(m_content);
            auto* col = new QVBoxLayout(state);
            m_stateText = t.failedToLoadMessages();
            auto* text = account::textLabel(m_stateText, 14, false, s.secondaryText, state);
            text->setWordWrap(true);
            text->setAlignment(Qt::AlignCenter);
            col->addWidget(text);
            auto* again = new KitButton(KitButton::Kind::primary, t.retry(), state);
            connect(again, &QPushButton::clicked, this, &NotificationPage::retry);
            col->addWidget(again, 0, Qt::AlignHCenter);
        } else if (m_list.error()) {
            // The cards stay in view here, so one button that carries the error as its label is
            // enough.
            m_stateText = t.failedToLoadMore();
            auto* again = new KitButton(KitButton::Kind::light, m_stateText, m_content);
            connect(again, &QPushButton::clicked, this, &NotificationPage::retry);
            state = again;
        } else if (m_list.loading()) {
            m_stateText = t.loading();
            state = account::textLabel(m_stateText, 14, false, s.secondaryText, m_content);
            static_cast<QLabel*>(state)->setAlignment(Qt::AlignCenter);
        } else if (cards.isEmpty()) {
            // Reached only when nothing failed and nothing is loading, so an empty list is really
            // empty and not merely waiting for its page.
            m_stateText = unreadTab ? t.noUnreadMessages() : t.noMessages();
            state = new QWidget(m_content);
            auto* row = new QHBoxLayout(state);
            row->addStretch();
            auto* icon = new QLabel(state);
            icon->setPixmap(kitSvgPixmap(account::icons::info, s.secondaryText, 20, devicePixelRatioF()));
            row->addWidget(icon);
            row->addWidget(account::textLabel(m_stateText, 14, false, s.secondaryText, state));
            row->addStretch();
        }
    }
    if (state) {
        state->setObjectName(QStringLiteral("listState"));
        m_column->insertWidget(static_cast<int>(m_order.size()), state);
        m_state = state;
    }
    m_paged->setHasMore(m_list.hasNext() && !m_list.error());
    // render() also runs for changes that have nothing to do with a load. Marking a message as
    // read during a refresh, for example, leaves the refresh open here, and the flag lets it be
    // ended once, by the first run after the load.
    if (!m_list.loading()) {
        m_paged->finishLoadMore(m_list.hasNext());
        if (m_refreshing) {
            m_refreshing = false;
            m_paged->finishRefresh();
        }
    }
}
