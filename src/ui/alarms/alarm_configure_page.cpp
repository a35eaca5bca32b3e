/*
 * Lists a project's alarm contacts as cards and passes each change to a shared AlarmContactBook.
 * load() reads the book once when the page opens; afterwards the editor or the delete dialog
 * yields a confirmed change, and runChange() waits for it, reports the outcome and renders again.
 * render() rebuilds all cards from the book and the search text, and each card keeps its contact's
 * position in the full list. As the list may change while an editor or dialog is open, edit and
 * delete look their contact up again by content before they call the book.
 */
#include "ui/alarms/alarm_configure_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "app/settings/language.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_styles.h"
#include "kit/kit_text.h"
#include "kit/kit_toast.h"
#include "model/platform_labels.h"
#include "platform/enum_text.h"
#include "ui/alarms/alarm_card.h"
#include "ui/alarms/alarm_contact_editor.h"
#include "ui/alarms/logic/alarm_rules.h"

#include <nlohmann/json.hpp>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace brenmor_client;
using kit::textLabel;

namespace {

// A missing text and one of blanks alone both come out empty, so callers need a single check.
QString trimmedOf(const std::optional<QString>& text)
{
    return text.value_or(QString()).trimmed();
}

QString nameLine(const AlarmContact& contact)
{
    const QString name = trimmedOf(contact.name);
    return AppL10n::current().contactCardName(name.isEmpty() ? QStringLiteral("-") : name);
}

// The position of this contact in the list now (another change may have moved it).
int indexOf(const std::vector<AlarmContact>& contacts, const AlarmContact& contact)
{
    // Contacts are compared by their JSON. Of several equal ones the first is taken, and -1 means
    // the contact is gone or was changed in the meantime.
    const Json wanted = contact.toJson();
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        if (contacts[i].toJson() == wanted) {
            return int(i);
        }
    }
    return -1;
}

// The label is created empty because the cut is measured with its own font. It is made once for
// the given width and does not follow later resizing; the tooltip holds the full text.
QLabel* elided(const QString& text, int width, QWidget* parent)
{
    auto* label = textLabel(QString(), 13, false, KitResources::style().secondaryText, parent);
    // Keeps markup in a contact's data from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, width));
    label->setToolTip(text);
    return label;
}

} // namespace

// m_book is built from m_context and m_project, not from the moved-from parameters, so both must
// stay declared before it. It is shared so that a running read or change can hold on to the book
// after the page is gone.
AlarmConfigurePage::AlarmConfigurePage(PageContextPtr context, ProjectInfo project, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_project(std::move(project))
    , m_book(std::make_shared<AlarmContactBook>(m_context->platform(), m_project.id))
{
    const KitStyle& style = KitResources::style();
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout();
    m_search = new QLineEdit(column);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setClearButtonEnabled(true);
    top->addWidget(m_search, 1);
    m_add = new KitButton(KitButton::Kind::primary, QString(), column);
    m_add->setObjectName(QStringLiteral("addButton"));
    top->addWidget(m_add);
    layout->addLayout(top);
    m_state = textLabel(QString(), 14, false, style.danger, column);
    m_state->setObjectName(QStringLiteral("stateText"));
    m_state->setWordWrap(true);
    m_state->setAlignment(Qt::AlignCenter);
    m_state->hide();
    layout->addWidget(m_state);

    auto* scroll = kitScrollArea(nullptr, column);
    m_listHost = new QWidget();
    auto* outer = new QVBoxLayout(m_listHost);
    outer->setContentsMargins(0, 0, 0, 0);
    // The cards have a layout of their own inside the outer one, so render() can empty it
    // completely without losing the stretch that keeps them at the top.
    m_list = new QVBoxLayout();
    m_list->setSpacing(10);
    outer->addLayout(m_list);
    outer->addStretch(1);
    scroll->setWidget(m_listHost);
    layout->addWidget(scroll, 1);
    s.body->addWidget(column, 1);

    // The search works on the contacts already read: render() takes the text from the field itself
    // and filters again, without asking the platform.
    connect(m_search, &QLineEdit::textChanged, this, &AlarmConfigurePage::render);
    connect(m_add, &QPushButton::clicked, this, &AlarmConfigurePage::addContact);
    AppLocalizer::bind(this, [this, bar = s.bar] {
        const AppL10n& t = AppL10n::current();
        bar->setTitle(t.alarmNotificationConfigTitle());
        m_search->setPlaceholderText(t.contactSearchHint());
        m_add->setText(t.contactAddButton());
        render();
    });
    // Started last, as load() ends in render(), which needs the widgets made above.
    QCoro::Task<> loading = m_calls.run([&] { return load(); });
    Q_UNUSED(loading);
}

// Finds the labels by the object name given in makeCard(), so the two have to stay the same. Cards
// taken out of the layout but not yet deleted are not counted.
QStringList AlarmConfigurePage::shownLines() const
{
    QStringList lines;
    for (int i = 0; i < m_list->count(); ++i) {
        if (QWidget* card = m_list->itemAt(i)->widget()) {
            if (auto* name = card->findChild<QLabel*>(QStringLiteral("contactName"))) {
                lines << name->text();
            }
        }
    }
    return lines;
}

QString AlarmConfigurePage::stateText() const
{
    // isHidden() tells whether the label itself was hidden; isVisible() would also be false while
    // the page is not on screen.
    return m_state->isHidden() ? QString() : m_state->text();
}

QCoro::Task<> AlarmConfigurePage::load()
{
    QPointer<AlarmConfigurePage> self(this);
    // The coroutine's own hold on the book, so the read can finish even if the page is deleted
    // during the wait.
    std::shared_ptr<AlarmContactBook> book = m_book;
    QCoro::Task<bool> reading = AlarmContactBook::load(book);
    const bool ok = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    m_loading = false;
    // Besides the toast, which passes, this flag makes render() keep the failure text on the page.
    m_readFailed = !ok;
    if (!ok) {
        KitToast::show(this, AppL10n::current().contactsLoadFailed(), KitToast::Kind::failure);
    }
    render();
}

// Rebuilds the whole list on each call, be it for a search, a language change or a change to the
// book, so cards and their positions do not go stale.
void AlarmConfigurePage::render()
{
    QLayoutItem* item = nullptr;
    while ((item = m_list->takeAt(0)) != nullptr) {
        if (item->widget()) {
            // The old card would otherwise stay in view until the event loop gets to delete it.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    m_state->setText(AppL10n::current().contactsLoadFailed());
    m_state->setVisible(m_readFailed);
    // Only "Add" is switched here. The cards' buttons stay enabled, and editContact() and
    // deleteContact() check canChange() themselves.
    m_add->setEnabled(m_book->canChange());
    const QString query = m_search->text();
    const auto& contacts = m_book->contacts();
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        if (alarmContactMatches(contacts[i], query)) {
            // The card gets the position in the full list, not among the matches: if a search
            // leaves just the third contact, its card gets 2 and not 0.
            m_list->addWidget(makeCard(contacts[i], int(i)));
        }
    }
}

QWidget* AlarmConfigurePage::makeCard(const AlarmContact& contact, int index)
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    QFrame* card = kitFramedBox(m_listHost, QStringLiteral("contactCard"), style.surface, style.divider, 8);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(6);
    auto* name = textLabel(nameLine(contact), 15, true, style.text, card);
    name->setObjectName(QStringLiteral("contactName"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    rows->addWidget(name);

    const QString phone = trimmedOf(contact.phone);
    const QString email = trimmedOf(contact.email);
    // Without a phone number and an e-mail address the line is left out altogether, so the card
    // has no empty gap.
    if (!phone.isEmpty() || !email.isEmpty()) {
        auto* line = new QWidget(card);
        line->setObjectName(QStringLiteral("contactLine"));
        auto* flow = new QHBoxLayout(line);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->setSpacing(6);
        if (!phone.isEmpty()) {
            flow->addWidget(textLabel(QStringLiteral("\u260E"), 13, false, style.primary, line));
            flow->addWidget(elided(phone, 260, line));
        }
        if (!email.isEmpty()) {
            flow->addWidget(textLabel(QStringLiteral("\u2709"), 13, false, style.primary, line));
            flow->addWidget(elided(email, 260, line));
        }
        flow->addStretch(1);
        rows->addWidget(line);
    }

    QStringList labels;
    // Missing severities count as an empty list and show as "-". Otherwise the labels keep the
    // stored order, joined by slashes.
    for (AlarmSeverity s : contact.alarmSeverities.value_or(std::vector<AlarmSeverity> {})) {
        labels << alarmSeverityLabel(toAppLanguage(t.language()), toShortString(s));
    }
    rows->addWidget(
        textLabel(t.contactSeverityLine(labels.isEmpty() ? QStringLiteral("-") : labels.join(QLatin1Char('/'))), 13,
            false, style.secondaryText, card));

    auto* bottom = new QHBoxLayout();
    auto* created = textLabel(
        t.contactCreatedLine(contact.createdTime ? alarmTimeText(*contact.createdTime) : QStringLiteral("-")), 12,
        false, style.secondaryText, card);
    // With its width hint ignored the date can shrink below its text, so on a narrow page the two
    // buttons keep their size.
    created->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bottom->addWidget(created, 1);
    auto* edit = new QPushButton(t.editAction(), card);
    edit->setObjectName(QStringLiteral("editContact"));
    auto* remove = new QPushButton(t.deleteAction(), card);
    remove->setObjectName(QStringLiteral("deleteContact"));
    for (QPushButton* b : {edit, remove}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
    }
    edit->setStyleSheet(kitFlatButtonStyle(style.primary));
    remove->setStyleSheet(kitFlatButtonStyle(style.danger));
    bottom->addWidget(edit);
    bottom->addWidget(remove);
    rows->addLayout(bottom);
    // The position is captured and not the contact, which is a reference into the book's list. It
    // fits as long as the cards are rebuilt after each change to that list.
    connect(edit, &QPushButton::clicked, this, [this, index] { editContact(index); });
    connect(remove, &QPushButton::clicked, this, [this, index] { deleteContact(index); });
    return card;
}

// Checks the book again although the button is disabled when nothing may change, because the
// method is public. The new contact reaches the book only once the editor hands it over.
void AlarmConfigurePage::addContact()
{
    if (!m_book->canChange()) {
        return;
    }
    QPointer<AlarmConfigurePage> self(this);
    AlarmContactEditor::open(this, std::nullopt, [self](AlarmContact contact) {
        if (self) {
            QCoro::Task<> running = self->m_calls.run(
                [&] { return self->runChange(AlarmContactBook::add(self->m_book, std::move(contact)), false); });
            Q_UNUSED(running);
        }
    });
}

void AlarmConfigurePage::editContact(int index)
{
    const auto& contacts = m_book->contacts();
    // Turns away a position outside the list: with three contacts, -1 and 3 both do nothing.
    if (!m_book->canChange() || index < 0 || std::size_t(index) >= contacts.size()) {
        return;
    }
    // A copy, because `contacts` refers to the book's own list, which may change while the editor
    // is open.
    const AlarmContact original = contacts[std::size_t(index)];
    QPointer<AlarmConfigurePage> self(this);
    AlarmContactEditor::open(this, original, [self, original](AlarmContact edited) {
        if (!self) {
            return;
        }
        // The position is looked up when the edit is confirmed: a contact opened at 2 is at 1 once
        // an earlier one has been deleted. If it is no longer found, -1 is passed on to the book.
        const int at = indexOf(self->m_book->contacts(), original);
        QCoro::Task<> running = self->m_calls.run(
            [&] { return self->runChange(AlarmContactBook::edit(self->m_book, at, std::move(edited)), false); });
        Q_UNUSED(running);
    });
}

void AlarmConfigurePage::deleteContact(int index)
{
    const auto& contacts = m_book->contacts();
    if (!m_book->canChange() || index < 0 || std::size_t(index) >= contacts.size()) {
        return;
    }
    const AlarmContact contact = contacts[std::size_t(index)];
    const AppL10n& t = AppL10n::current();
    auto* dialog = new KitDialog(t.deleteContactTitle(), this);
    // open() does not block, so the dialog outlives this method and has to delete itself when it
    // closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMessage(t.deleteContactText(alarmContactDeleteName(contact)));
    dialog->addButton(static_cast<int>(KitButton::Kind::light), t.cancel(), [dialog] { dialog->reject(); });
    dialog->addButton(static_cast<int>(KitButton::Kind::danger), t.deleteAction(), [dialog] { dialog->accept(); });
    QPointer<AlarmConfigurePage> self(this);
    // Tied to acceptance, so cancelling leaves the book alone. The contact is captured by value,
    // and its position is looked up only now, as in editContact().
    connect(dialog, &QDialog::accepted, this, [self, contact] {
        if (!self) {
            return;
        }
        const int at = indexOf(self->m_book->contacts(), contact);
        QCoro::Task<> running
            = self->m_calls.run([&] { return self->runChange(AlarmContactBook::remove(self->m_book, at), true); });
        Q_UNUSED(running);
    });
    dialog->open();
}

// Waits for a change that is already under way, since a QCoro task starts when it is created. That
// is why render() comes before the co_await: it shows the book's busy state during the wait.
// `deleting` only chooses the wording of the toast.
QCoro::Task<> AlarmConfigurePage::runChange(QCoro::Task<AlarmContactBook::Change> change, bool deleting)
{
    QPointer<AlarmConfigurePage> self(this);
    render(); // the busy book turns "Add" off
    const AlarmContactBook::Change done = co_await std::move(change);
    if (!self) {
        co_return;
    }
    const AppL10n& t = AppL10n::current();
    switch (done) {
    case AlarmContactBook::Change::saved:
        KitToast::show(this, deleting ? t.deletedSuccessfully() : t.savedSuccessfully(), KitToast::Kind::success);
        break;
    case AlarmContactBook::Change::refused:
        KitToast::show(this, deleting ? t.failedLower() : t.failed(), KitToast::Kind::failure);
        break;
    // An ignored change gets no toast; the page is just rendered again.
    case AlarmContactBook::Change::ignored:
        break;
    }
    // Needed after a refusal too, because "Add" was turned off for the wait and is set again from
    // canChange() here.
    render();
}
