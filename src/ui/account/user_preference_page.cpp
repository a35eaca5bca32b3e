/*
 * Shows the user's preference entries as a searchable list of cards and edits each one in a
 * window-modal dialog. The page holds no copy of the entries: it reads them from the controller,
 * and a controller change, a new search text or a language change ends in render(), which rebuilds
 * the list from nothing. User actions run the other way, from a button through the dialog or a
 * confirmation to a controller call whose outcome returns as a signal. The dialog validates before
 * it closes, so the page receives only a checked edit. Saving and deleting are refused while the
 * controller is busy.
 */
#include "ui/account/user_preference_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_layout.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform/user_preference_service.h"
#include "ui/account/account_widgets.h"
#include "ui/account/logic/user_preference_controller.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using brenmor_client::TbClientService;

namespace {

// The caption of the editor's and the cards' fields, the same in every language.
const QString kKeyCaption = QStringLiteral("Key");
const QString kValueCaption = QStringLiteral("Value");

// Has no default case, so a compiler can point out an enumerator that was added without a message.
// A value outside the enumerators gives an empty string.
QString problemText(PreferenceEditProblem problem)
{
    const AppL10n& t = AppL10n::current();
    switch (problem) {
    case PreferenceEditProblem::keyRequired:
        return t.keyRequired();
    case PreferenceEditProblem::keyTooLong:
        return t.keyTooLong();
    case PreferenceEditProblem::invalidJson:
        return t.enterValidJson();
    case PreferenceEditProblem::notAnObject:
        return t.valueMustBeObject();
    }
    return {};
}

// Builds a flat button that shows only its icon. The caller sets the object name and connects the
// click; the parent owns the button.
QToolButton* iconButton(const char* icon, const QColor& color, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(kitSvgIcon(icon, color, 20));
    button->setIconSize(QSize(20, 20));
    return button;
}

} // namespace

// Whether the dialog edits or adds depends on existingKey having a value, not on its text: an
// empty but present key still counts as editing. The value argument is used only when editing.
PreferenceEditDialog::PreferenceEditDialog(std::optional<QString> existingKey, const Json& value, QWidget* parent)
    : QDialog(parent)
    , m_key(new QLineEdit(this))
    , m_value(new QPlainTextEdit(this))
    , m_problem(new account::ErrorBox(this))
    , m_cancel(new KitButton(KitButton::Kind::light, QString(), this))
    , m_save(new KitButton(KitButton::Kind::primary, QString(), this))
    , m_footer(new QWidget(this))
{
    const AppL10n& t = AppL10n::current();
    const bool editing = existingKey.has_value();
    setWindowTitle(editing ? t.editUserPreference() : t.addUserPreference());
    setMaximumWidth(560);
    if (parent) {
        // The height is capped at 84 % of the parent's window, so a window 500 high allows 420.
        // Without a parent there is no cap of this kind.
        setMaximumHeight(static_cast<int>(parent->window()->height() * 0.84));
    }
    // Leaves 40 pixels of the parent's window free when that window is small: a window 360 wide
    // gives a minimum of 320, one 900 wide gives 420.
    setMinimumWidth(qMin(420, parent ? parent->window()->width() - 40 : 420));
    const KitStyle& s = KitResources::style();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, s.surface);
    pal.setColor(QPalette::WindowText, s.text);
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    auto* head = new QHBoxLayout();
    auto* icon = new QLabel(this);
    icon->setPixmap(
        kitSvgPixmap(editing ? account::icons::edit : account::icons::add, s.primary, 22, devicePixelRatioF()));
    head->addWidget(icon);
    head->addWidget(account::textLabel(windowTitle(), 18, true, s.text, this), 1);
    column->addLayout(head);

    auto* scroll = kitScrollArea(nullptr, this);
    auto* body = new QWidget();
    auto* fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(account::textLabel(kKeyCaption, 14, true, s.text, body));
    // The fields were created as children of the dialog in the initialiser list. They move into
    // the body here so that they scroll with it, while the title and the footer stay in place.
    m_key->setParent(body);
    m_key->setPlaceholderText(t.enterPreferenceKey());
    m_key->setMinimumHeight(34);
    if (editing) {
        m_key->setText(*existingKey);
        // Read-only rather than disabled: the text can still be selected, and save() reads the key
        // from this field in both modes.
        m_key->setReadOnly(true);
    }
    fields->addWidget(m_key);
    fields->addWidget(account::textLabel(kValueCaption, 14, true, s.text, body));
    m_value->setParent(body);
    m_value->setPlaceholderText(t.enterJsonValue());
    m_value->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_value->setMinimumHeight(180);
    // A new entry starts as an empty object, so the value is already of the required kind before
    // anything is typed.
    m_value->setPlainText(editing ? preferenceValueText(value) : QStringLiteral("{}"));
    fields->addWidget(m_value, 1);
    m_problem->setParent(body);
    // Stays hidden until a check fails; problemText() relies on this to report no problem.
    m_problem->hide();
    fields->addWidget(m_problem);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    m_cancel->setText(t.cancel());
    m_save->setText(t.saveAction());
    m_save->setObjectName(QStringLiteral("saveButton"));
    column->addWidget(m_footer);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &PreferenceEditDialog::save);
    // The size is still bounded by the limits set above: under a window 400 high the dialog opens
    // 336 high, not 420.
    resize(560, 420);
}

// Asks isHidden() and not isVisible(), because a child also counts as not visible while the dialog
// itself is not on screen, and a message would then be missed.
QString PreferenceEditDialog::problemText() const
{
    return m_problem->isHidden() ? QString() : m_problem->text();
}

// Runs the check on the raw field texts, which yields either a problem or a finished edit. A
// problem leaves the dialog open with the input untouched, so the user can correct it and save
// again.
void PreferenceEditDialog::save()
{
    const auto checked = checkPreferenceEdit(m_key->text(), m_value->toPlainText());
    if (const auto* problem = std::get_if<PreferenceEditProblem>(&checked)) {
        // The leading :: is needed: inside the class the plain name finds the member without
        // parameters, which hides the function that turns a problem into text.
        m_problem->setText(::problemText(*problem));
        m_problem->show();
        return;
    }
    // The result must be stored before accept(), since accept() emits the signal whose handler in
    // openEditor() reads it.
    m_result = std::get<PreferenceEdit>(checked);
    accept();
}

// Rebuilds the footer's layout on each resize. The limit applies to the footer, not the dialog:
// with side margins of 20 each, a dialog 360 wide leaves 320 and keeps the row, while 359 leaves
// 319 and stacks.
void PreferenceEditDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A narrow footer stacks its buttons at full width, "Save" on top.
    const bool narrow = m_footer->width() < 320;
    // A widget accepts a new layout only once the old one is gone. Deleting a layout leaves its
    // buttons alive, as they belong to the footer widget, and on the first resize there is no
    // layout yet, so the delete does nothing.
    delete m_footer->layout();
    if (narrow) {
        auto* stack = new QVBoxLayout(m_footer);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(m_save);
        stack->addWidget(m_cancel);
    } else {
        auto* row = new QHBoxLayout(m_footer);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch();
        row->addWidget(m_cancel);
        row->addWidget(m_save);
    }
}

// Builds the widgets without translated texts, connects the controller, and only then starts the
// first load. The controller is a child of the page and shares ownership of the service created
// for it.
UserPreferenceSettingPage::UserPreferenceSettingPage(TbClientService& login, QWidget* parent)
    : QWidget(parent)
    , m_login(login)
    , m_controller(new UserPreferenceController(
          std::make_shared<brenmor_client::UserPreferenceService>(login.client().getNopService()), this))
    , m_search(new QLineEdit())
    , m_refresh(nullptr)
    , m_add(new KitButton(KitButton::Kind::primary))
    , m_toolbar(new account::Card())
    , m_list(new QWidget())
    , m_listColumn(new QVBoxLayout(m_list))
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_toolbar->setParent(column);
    m_search->setParent(m_toolbar);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(34);
    // Created here and not in the initialiser list because it takes the toolbar as its parent.
    m_refresh = iconButton(account::icons::refresh, KitResources::style().primary, m_toolbar);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_add->setParent(m_toolbar);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_add->setIcon(kitSvgIcon(account::icons::add, KitResources::style().surface, 18));
    layout->addWidget(m_toolbar);
    // Typing filters the entries the controller already holds; it does not start a load.
    connect(m_search, &QLineEdit::textChanged, this, [this] { render(); });
    connect(m_refresh, &QToolButton::clicked, this, &UserPreferenceSettingPage::reload);
    connect(m_add, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });

    auto* scroll = kitScrollArea(nullptr, column, {.background = KitScrollOptions::Background::clearViewport});
    m_list->setAutoFillBackground(false);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(8);
    scroll->setWidget(m_list);
    layout->addWidget(scroll, 1);
    s.body->addWidget(kit::centredColumn(column, 820), 1);

    connect(m_controller, &UserPreferenceController::changed, this, [this] { render(); });
    connect(m_controller, &UserPreferenceController::loaded, this, &UserPreferenceSettingPage::loaded);
    connect(m_controller, &UserPreferenceController::notice, this, [this](const QString& text, bool failure) {
        KitToast::show(this, text, failure ? KitToast::Kind::failure : KitToast::Kind::success);
    });
    // The texts that stay on the page are set in this one callback, so a language change renews
    // them together. The toolbar is laid out again because the "Add" text belongs to it, and the
    // list because its cards are built with translated texts. The bar is captured by value, as the
    // scaffold struct is local to the constructor.
    AppLocalizer::bind(this, [this, bar = s.bar] {
        const AppL10n& t = AppL10n::current();
        bar->setTitle(t.userPreferenceKeys());
        m_search->setPlaceholderText(t.searchKeys());
        m_refresh->setToolTip(t.refreshAction());
        layoutToolbar();
        render();
    });
    // Comes last so that the signal connections already exist, even for a signal sent while the
    // load is starting.
    reload();
}

UserPreferenceSettingPage::~UserPreferenceSettingPage() = default;

void UserPreferenceSettingPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutToolbar();
}

// Empties the toolbar card and fills it again with the same three widgets, so it can run any
// number of times. A toolbar 429 wide gets two lines, one 430 wide gets one.
void UserPreferenceSettingPage::layoutToolbar()
{
    // Narrower than 430: the field takes the first line, the buttons sit right-aligned
    // below it and "Add" shows its icon only.
    const bool narrow = m_toolbar->width() < 430;
    m_add->setText(narrow ? QString() : AppL10n::current().addAction());
    // The tooltip is set in both shapes, so the action keeps its name when only the icon shows.
    m_add->setToolTip(AppL10n::current().addAction());
    // The header declares the toolbar as a plain QWidget; the cast holds because the constructor
    // creates it as a Card.
    auto* body = static_cast<account::Card*>(m_toolbar)->body();
    // Only layout items are deleted here, never the widgets behind them, which remain children of
    // the toolbar and are added again below. The inner row is emptied first, then deleted as an
    // item of the body.
    while (body->count() > 0) {
        QLayoutItem* item = body->takeAt(0);
        if (QLayout* inner = item->layout()) {
            while (inner->count() > 0) {
                delete inner->takeAt(0);
            }
        }
        delete item;
    }
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    if (narrow) {
        body->addWidget(m_search);
        row->addStretch();
    } else {
        row->addWidget(m_search, 1);
    }
    row->addWidget(m_refresh);
    row->addWidget(m_add);
    body->addLayout(row);
}

bool UserPreferenceSettingPage::loading() const
{
    return m_controller->loading();
}

bool UserPreferenceSettingPage::busy() const
{
    return m_controller->busy();
}

bool UserPreferenceSettingPage::loadFailed() const
{
    return m_controller->loadFailed();
}

// Applies the same filter as render() and returns nothing in the states where render() shows a
// message instead of entries.
QStringList UserPreferenceSettingPage::shownKeys() const
{
    QStringList keys;
    if (loading() || loadFailed()) {
        return keys;
    }
    for (const auto& e : filterPreferences(m_controller->entries(), m_search->text())) {
        keys << e.first;
    }
    return keys;
}

// Starts the load without waiting for it. The page hears of progress and outcome through the
// controller's signals, so the returned task is not needed.
void UserPreferenceSettingPage::reload()
{
    QCoro::Task<> loading = m_calls.run([&] { return m_controller->load(); });
    Q_UNUSED(loading);
}

// Returns as soon as the dialog is open; the edit arrives later through the accepted signal. The
// dialog deletes itself on closing, so a caller must not delete it or keep the pointer beyond
// that.
PreferenceEditDialog* UserPreferenceSettingPage::openEditor(const std::optional<QString>& key)
{
    const Json value = key ? m_controller->valueOf(*key) : Json::object();
    auto* dialog = new PreferenceEditDialog(key, value, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<UserPreferenceSettingPage> self(this);
    connect(dialog, &QDialog::accepted, this, [self, dialog] {
        // This result() is the dialog's optional edit, which hides the integer result() of
        // QDialog. The dialog is still alive here, because deletion on close is deferred to the
        // event loop.
        if (self && dialog->result()) {
            self->save(*dialog->result());
        }
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    emit editorOpened(dialog);
    return dialog;
}

// Does nothing while another change is running. The edit is taken by value so that it can be moved
// on into the controller.
void UserPreferenceSettingPage::save(PreferenceEdit edit)
{
    if (busy()) {
        return;
    }
    QCoro::Task<> saving = m_calls.run([&] { return m_controller->save(std::move(edit)); });
    Q_UNUSED(saving);
}

// Asks for confirmation first and deletes only from the callback. The callback holds its own copy
// of the key, since it runs after this method has returned.
void UserPreferenceSettingPage::remove(const QString& key)
{
    if (busy()) {
        return;
    }
    const AppL10n& t = AppL10n::current();
    QPointer<UserPreferenceSettingPage> self(this);
    KitDialog* dialog
        = KitDialog::confirm(this, t.deletePreferenceTitle(), t.deletePreferenceText(key), [self, key](bool confirmed) {
              // The state is checked again because the page may have been destroyed, or another
              // change started, while the question was open.
              if (!confirmed || !self || self->busy()) {
                  return;
              }
              QCoro::Task<> deleting = self->m_calls.run([&] { return self->m_controller->remove(key); });
              Q_UNUSED(deleting);
          });
    if (KitButton* confirm = dialog->confirmButton()) {
        confirm->setText(t.deleteAction());
        confirm->setKind(KitButton::Kind::danger);
    }
}

// Builds the card for one entry from the state at this moment. Nothing updates it later: a change
// of entries or of the busy state replaces it through render().
QWidget* UserPreferenceSettingPage::makeEntryCard(const QString& key, const Json& value)
{
    const KitStyle& s = KitResources::style();
    auto* card = new account::Card(m_list);
    card->setObjectName(QStringLiteral("entry_") + key);
    // A list whose width is still zero counts as wide. In a list under 360 the buttons get a line
    // of their own, which leaves the key the full width.
    const bool narrow = m_list->width() > 0 && m_list->width() < 360;
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    auto* icon = new QLabel(card);
    icon->setPixmap(kitSvgPixmap(account::icons::settings, s.primary, 20, devicePixelRatioF()));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* keyLabel = account::textLabel(key, 15, true, s.text, card);
    // Keys are free text, so markup in one is shown as typed and not interpreted.
    keyLabel->setTextFormat(Qt::PlainText);
    keyLabel->setWordWrap(true);
    keyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A very long key is cut off after four lines, or six in a narrow card, so it cannot push the
    // value out of view.
    keyLabel->setMaximumHeight(keyLabel->fontMetrics().lineSpacing() * (narrow ? 6 : 4));
    head->addWidget(keyLabel, 1);
    auto* edit = iconButton(account::icons::edit, s.primary, card);
    auto* remove = iconButton(account::icons::remove, s.danger, card);
    edit->setObjectName(QStringLiteral("editButton"));
    remove->setObjectName(QStringLiteral("deleteButton"));
    edit->setEnabled(!busy());
    remove->setEnabled(!busy());
    connect(edit, &QToolButton::clicked, this, [this, key] { openEditor(key); });
    // Needs this-> because the local button named remove hides the method.
    connect(remove, &QToolButton::clicked, this, [this, key] { this->remove(key); });
    if (narrow) {
        card->body()->addLayout(head);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        buttons->addWidget(edit);
        buttons->addWidget(remove);
        card->body()->addLayout(buttons);
    } else {
        head->addWidget(edit, 0, Qt::AlignTop);
        head->addWidget(remove, 0, Qt::AlignTop);
        card->body()->addLayout(head);
    }
    card->body()->addWidget(account::textLabel(kValueCaption, 12, false, s.secondaryText, card));
    auto* box = new QPlainTextEdit(card);
    box->setReadOnly(true);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QString text = preferenceValueText(value);
    box->setPlainText(text);
    // The height follows the number of text lines, from 1 to 10: "{}" gives 1, a text with three
    // line breaks gives 4, and one with 30 gives 10 and scrolls. With a line spacing of 15, four
    // lines make 15 * 4 + 16 = 76 pixels.
    const int lines = qBound(1, static_cast<int>(text.count(QLatin1Char('\n'))) + 1, 10);
    box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + 16);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, s.background);
    box->setPalette(pal);
    box->setFrameShape(QFrame::NoFrame);
    card->body()->addWidget(box);
    return card;
}

// Removes the old content, sets the toolbar buttons, then shows either one message card or the
// filtered entries.
void UserPreferenceSettingPage::render()
{
    // Also takes out the stretch added at the end of the previous run, an item without a widget.
    // Old cards are hidden at once but deleted later, because this can run inside the click of a
    // button on one of them, such as "Retry".
    while (QLayoutItem* item = m_listColumn->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Refreshing is blocked during a load as well as during a change; adding is blocked only
    // during a change.
    m_refresh->setEnabled(!loading() && !busy());
    m_add->setEnabled(!busy());
    const AppL10n& t = AppL10n::current();
    const KitStyle& s = KitResources::style();
    // Stays empty when entries are shown, so stateText() is set only while a message card is on
    // the page.
    m_stateText.clear();
    auto stateCard = [&](const QString& text, bool withRetry) {
        auto* card = new account::Card(m_list);
        card->setObjectName(QStringLiteral("listState"));
        auto* row = new QHBoxLayout();
        auto* icon = new QLabel(card);
        icon->setPixmap(kitSvgPixmap(account::icons::info, s.secondaryText, 20, devicePixelRatioF()));
        row->addStretch();
        row->addWidget(icon);
        row->addWidget(account::textLabel(text, 14, false, s.secondaryText, card));
        row->addStretch();
        card->body()->addLayout(row);
        if (withRetry) {
            auto* again = new KitButton(KitButton::Kind::primary, t.retry(), card);
            again->setEnabled(!busy());
            connect(again, &QPushButton::clicked, this, &UserPreferenceSettingPage::reload);
            card->body()->addWidget(again, 0, Qt::AlignHCenter);
        }
        m_stateText = text;
        m_listColumn->addWidget(card);
    };
    // Loading is tested first, so it takes precedence over a failure and a retry can show its
    // progress.
    if (loading()) {
        stateCard(t.loading(), false);
    } else if (loadFailed()) {
        stateCard(t.failedToLoadPreferences(), true);
    } else {
        const auto shown = filterPreferences(m_controller->entries(), m_search->text());
        // The same message serves for a user without entries and for a search that matches none.
        if (shown.isEmpty()) {
            stateCard(t.noUserPreferences(), false);
        }
        for (const auto& e : shown) {
            m_listColumn->addWidget(makeEntryCard(e.first, e.second));
        }
    }
    // Takes up the spare height, so that a few cards sit at the top instead of spreading out.
    m_listColumn->addStretch();
}
