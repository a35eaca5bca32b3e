/*
 * Shows the user's profile, basic data, a password form and, for some profiles, two settings
 * switches, and offers the logout. The constructor builds the cards with mostly empty labels; the
 * AppLocalizer binding fills in the texts and ends in render(), which puts in the values that
 * depend on the user or on a running request. Actions go through m_calls into the controller and
 * come back as its signals: `changed` leads to render(), the others clear the password fields,
 * show a toast or close the page. The switches bypass the controller and work on the settings
 * bloc.
 */
#include "ui/account/account_management_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "app/settings/app_config_bloc.h"
#include "core/log.h"
#include "core/secret_mask.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_layout.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_switch.h"
#include "kit/kit_tag.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "ui/account/account_widgets.h"
#include "ui/account/logic/account_management_controller.h"
#include "ui/account/logic/account_rules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using brenmor_client::TbClientService;

namespace {

// A round avatar with one letter on the primary colour.
class LetterAvatar : public QLabel {
public:
    explicit LetterAvatar(QWidget* parent)
        : QLabel(parent)
    {
        setFixedSize(56, 56);
        setAlignment(Qt::AlignCenter);
        QFont f = font();
        f.setPixelSize(24);
        f.setBold(true);
        setFont(f);
        // The letter's colour is stored in the label, but the circle's is read from the style at
        // paint time, so a style change also needs update().
        KitResources::followStyle(this, [this] {
            account::setTextColor(this, KitResources::style().surface);
            update();
        });
    }

protected:
    // The inner block ends the first painter before QLabel::paintEvent opens its own, because Qt
    // allows only one active painter on a widget. The label paints last so that the letter lies on
    // top of the circle.
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(KitResources::style().primary);
            p.drawEllipse(rect());
        }
        QLabel::paintEvent(event);
    }
};

// A card with an icon, a title and an optional subtitle above its content.
account::Card* sectionCard(const char* icon, QLabel** title, QLabel** subtitle, QWidget* parent)
{
    // The labels come back empty through `title` and `subtitle`, and the caller sets their texts
    // in its language binding. `title` must point to a variable; a null `subtitle` leaves that
    // line out.
    auto* card = new account::Card(parent);
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    auto* iconLabel = new QLabel(card);
    *title = account::textLabel(QString(), 16, true, KitResources::style().text, card);
    head->addWidget(iconLabel);
    head->addWidget(*title, 1);
    card->body()->addLayout(head);
    if (subtitle) {
        *subtitle = account::textLabel(QString(), 13, false, KitResources::style().secondaryText, card);
        (*subtitle)->setWordWrap(true);
        card->body()->addWidget(*subtitle);
    }
    // The icon is a pixmap drawn in the primary colour, so it has to be drawn anew for another
    // style. `icon` is kept as a bare pointer and must stay valid as long as the card.
    KitResources::followStyle(card, [iconLabel, icon] {
        iconLabel->setPixmap(kitSvgPixmap(icon, KitResources::style().primary, 20, iconLabel->devicePixelRatioF()));
    });
    return card;
}

QLineEdit* passwordInput(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumHeight(34);
    return field;
}

} // namespace

// `bloc` may be null: the two switches are then not connected to anything. `close` may be empty:
// the back button then does nothing, and a logout only emits loggedOut.
AccountManagementPage::AccountManagementPage(
    TbClientService& login, AppConfigBloc* bloc, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_login(login)
    , m_bloc(bloc)
    , m_close(std::move(close))
    , m_controller(new AccountManagementController(login, this))
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    // Removes every receiver of the back signal, so that `m_close` alone decides what back does.
    // It has to come before the connect below, which it would remove too.
    disconnect(s.bar, &KitAppBar::backClicked, nullptr, nullptr);
    connect(s.bar, &KitAppBar::backClicked, this, [this] {
        if (m_close) {
            m_close();
        }
    });
    auto* scroll = kitScrollArea(nullptr, this, {.background = KitScrollOptions::Background::clearViewport});
    s.body->addWidget(scroll, 1);
    auto* column = new QWidget();
    auto* cards = new QVBoxLayout(column);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(12);
    QWidget* centred = kit::centredColumn(column, 560);
    centred->setAutoFillBackground(false);
    scroll->setWidget(centred);
    const KitStyle& style = KitResources::style();

    // Profile.
    auto* profile = new account::Card(column);
    auto* profileRow = new QHBoxLayout();
    profileRow->setSpacing(12);
    m_avatar = new LetterAvatar(profile);
    profileRow->addWidget(m_avatar);
    auto* who = new QVBoxLayout();
    who->setSpacing(4);
    m_name = account::textLabel(QString(), 18, true, style.text, profile);
    m_name->setWordWrap(true);
    m_email = account::textLabel(QString(), 13, false, style.secondaryText, profile);
    m_email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_syncing = new KitTag(QString(), style.warning, KitTag::Look::tinted, profile);
    who->addWidget(m_name);
    who->addWidget(m_email);
    who->addWidget(m_syncing, 0, Qt::AlignLeft);
    profileRow->addLayout(who, 1);
    m_logout = new KitButton(KitButton::Kind::light, QString(), profile);
    m_logout->setObjectName(QStringLiteral("logoutButton"));
    profileRow->addWidget(m_logout, 0, Qt::AlignTop);
    profile->body()->addLayout(profileRow);
    cards->addWidget(profile);
    connect(m_logout, &QPushButton::clicked, this, &AccountManagementPage::logOut);

    // Basic information.
    QLabel* basicTitle = nullptr;
    auto* basic = sectionCard(account::icons::user, &basicTitle, nullptr, column);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    auto* usernameLabel = account::textLabel(QString(), 14, false, style.secondaryText, basic);
    auto* organizationLabel = account::textLabel(QString(), 14, false, style.secondaryText, basic);
    auto* roleLabel = account::textLabel(QString(), 14, false, style.secondaryText, basic);
    m_username = account::textLabel(QString(), 14, false, style.text, basic);
    m_organization = account::textLabel(QString(), 14, false, style.text, basic);
    m_username->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_organization->setWordWrap(true);
    m_roles = new QWidget(basic);
    auto* rolesRow = new QHBoxLayout(m_roles);
    rolesRow->setContentsMargins(0, 0, 0, 0);
    rolesRow->setSpacing(6);
    m_noRoles = account::textLabel(kNoValue, 14, false, style.text, m_roles);
    // render() relies on this order: it inserts the role tags in front of the placeholder, and the
    // stretch at the end keeps them to the left.
    rolesRow->addWidget(m_noRoles);
    rolesRow->addStretch();
    grid->addWidget(usernameLabel, 0, 0);
    grid->addWidget(m_username, 0, 1);
    grid->addWidget(organizationLabel, 1, 0);
    grid->addWidget(m_organization, 1, 1);
    grid->addWidget(roleLabel, 2, 0, Qt::AlignTop);
    grid->addWidget(m_roles, 2, 1);
    grid->setColumnStretch(1, 1);
    basic->body()->addLayout(grid);
    cards->addWidget(basic);

    // Password.
    QLabel* passwordTitle = nullptr;
    QLabel* passwordSubtitle = nullptr;
    auto* password = sectionCard(account::icons::shield, &passwordTitle, &passwordSubtitle, column);
    auto* currentLabel = account::textLabel(QString(), 14, false, style.text, password);
    auto* newLabel = account::textLabel(QString(), 14, false, style.text, password);
    auto* confirmLabel = account::textLabel(QString(), 14, false, style.text, password);
    m_current = passwordInput(password);
    m_new = passwordInput(password);
    m_confirm = passwordInput(password);
    for (auto [label, field] :
        {std::pair {currentLabel, m_current}, std::pair {newLabel, m_new}, std::pair {confirmLabel, m_confirm}}) {
        password->body()->addWidget(label);
        password->body()->addWidget(field);
    }
    auto* tipTitle = account::textLabel(QString(), 13, true, style.secondaryText, password);
    auto* tip = account::textLabel(QString(), 13, false, style.secondaryText, password);
    tip->setWordWrap(true);
    password->body()->addWidget(tipTitle);
    password->body()->addWidget(tip);
    m_change = new KitButton(KitButton::Kind::primary, QString(), password);
    m_change->setObjectName(QStringLiteral("changePasswordButton"));
    password->body()->addWidget(m_change, 0, Qt::AlignRight);
    connect(m_change, &QPushButton::clicked, this, &AccountManagementPage::changePassword);
    // Enter works even while the button is disabled, which is why changePassword() checks
    // submitting() itself.
    connect(m_confirm, &QLineEdit::returnPressed, this, &AccountManagementPage::changePassword);
    cards->addWidget(password);

    // The vendor's switches.
    QLabel* otherTitle = nullptr;
    m_other = sectionCard(account::icons::settings, &otherTitle, nullptr, column);
    auto* switches = new QGridLayout();
    switches->setVerticalSpacing(12);
    auto* advancedTitle = account::textLabel(QString(), 15, false, style.text, m_other);
    auto* advancedNote = account::textLabel(QString(), 12, false, style.secondaryText, m_other);
    auto* debugTitle = account::textLabel(QString(), 15, false, style.text, m_other);
    auto* debugNote = account::textLabel(QString(), 12, false, style.secondaryText, m_other);
    advancedNote->setWordWrap(true);
    debugNote->setWordWrap(true);
    m_advanced = new KitSwitch(m_other);
    m_debug = new KitSwitch(m_other);
    m_advanced->setObjectName(QStringLiteral("advancedModeSwitch"));
    m_debug->setObjectName(QStringLiteral("debugModeSwitch"));
    switches->addWidget(advancedTitle, 0, 0);
    switches->addWidget(advancedNote, 1, 0);
    // Each switch spans the two rows of its title and note: this one covers rows 0 and 1, the
    // debug switch rows 2 and 3.
    switches->addWidget(m_advanced, 0, 1, 2, 1, Qt::AlignVCenter);
    switches->addWidget(debugTitle, 2, 0);
    switches->addWidget(debugNote, 3, 0);
    switches->addWidget(m_debug, 2, 1, 2, 1, Qt::AlignVCenter);
    switches->setColumnStretch(0, 1);
    m_other->body()->addLayout(switches);
    m_other->hide();
    cards->addWidget(m_other);
    cards->addStretch();
    // setChecked does not emit `clicked`, so the watches can set a switch from the settings
    // without writing the same setting back. With `toggled` they would.
    if (m_bloc) {
        // A tap switches the setting; the switch shows the setting as it is.
        connect(m_advanced, &QAbstractButton::clicked, this, [this](bool on) { m_bloc->switchAdvancedMode(on); });
        connect(m_debug, &QAbstractButton::clicked, this, [this](bool on) { m_bloc->switchDebugMode(on); });
        m_bloc->watch(
            this, [](const AppConfig& c) { return c.advancedMode; },
            [this](const AppConfig& c) { m_advanced->setChecked(c.advancedModeOn()); });
        m_bloc->watch(
            this, [](const AppConfig& c) { return c.debugMode; },
            [this](const AppConfig& c) { m_debug->setChecked(c.debugModeOn()); });
    }

    // The lambda outlives the constructor, so it copies the pointers to the local labels. render()
    // runs at the end because the fallback name, the role names and the change button also depend
    // on the language.
    AppLocalizer::bind(this, [=, this] {
        const AppL10n& t = AppL10n::current();
        s.bar->setTitle(t.accountManagement());
        m_syncing->setText(t.syncingProfile());
        m_logout->setText(t.logOut());
        basicTitle->setText(t.basicInfo());
        usernameLabel->setText(t.usernameLabel());
        organizationLabel->setText(t.organizationLabel());
        roleLabel->setText(t.roleLabel());
        passwordTitle->setText(t.passwordSecurity());
        passwordSubtitle->setText(t.passwordSecuritySubtitle());
        currentLabel->setText(t.currentPassword());
        newLabel->setText(t.newPassword());
        confirmLabel->setText(t.confirmPassword());
        m_current->setPlaceholderText(t.enterCurrentPassword());
        m_new->setPlaceholderText(t.enterNewPassword());
        m_confirm->setPlaceholderText(t.enterNewPasswordAgain());
        tipTitle->setText(t.securityTip());
        tip->setText(t.securityTipText());
        otherTitle->setText(t.otherSettings());
        advancedTitle->setText(t.advancedMode());
        advancedNote->setText(t.advancedModeDescription());
        debugTitle->setText(t.debugMode());
        debugNote->setText(t.debugModeDescription());
        render();
    });
    account::useDangerOutline(m_logout);
    KitResources::followStyle(
        this, [this] { m_logout->setIcon(kitSvgIcon(account::icons::power, KitResources::style().danger, 16)); });
    connect(m_controller, &AccountManagementController::changed, this, [this] { render(); });
    // The fields are emptied on this signal and nowhere else on the page, so an attempt that does
    // not lead to it leaves the typed text in place.
    connect(m_controller, &AccountManagementController::passwordChanged, this, [this] {
        m_current->clear();
        m_new->clear();
        m_confirm->clear();
    });
    connect(m_controller, &AccountManagementController::notice, this, [this](const QString& text, bool failure) {
        KitToast::show(this, text, failure ? KitToast::Kind::failure : KitToast::Kind::success);
    });
    // The signal goes out before `m_close`, so its receivers still find the page. Closing may end
    // the page, so nothing here should use it afterwards.
    connect(m_controller, &AccountManagementController::loggedOut, this, [this] {
        emit loggedOut();
        if (m_close) {
            m_close();
        }
    });
    // Comes last because a QCoro task starts running at once and may emit signals before run()
    // returns; the connections must be there by then. The task is not awaited: dropping it does
    // not stop the coroutine, and its outcome arrives through the controller's signals.
    QCoro::Task<> loading = m_calls.run([&] { return m_controller->loadCurrentUser(); });
    Q_UNUSED(loading);
}

bool AccountManagementPage::loading() const
{
    return m_controller->loading();
}

bool AccountManagementPage::submitting() const
{
    return m_controller->submitting();
}

QWidget* AccountManagementPage::otherSettingsCard() const
{
    return m_other;
}

// This getter and the two below read the labels, so they give what render() last put on the page
// and not the controller's current user.
QString AccountManagementPage::shownName() const
{
    return m_name->text();
}

QString AccountManagementPage::shownEmail() const
{
    return m_email->text();
}

QString AccountManagementPage::shownUsername() const
{
    return m_username->text();
}

// Writes the whole changing state anew on each call, so it can follow any `changed` signal or
// language change, but only once the constructor has made the widgets.
void AccountManagementPage::render()
{
    const AppL10n& t = AppL10n::current();
    const AccountProfile p = AccountProfile::of(m_controller->user(), m_login.client().authUser(), t.nameNotSet());
    m_name->setText(p.name);
    m_avatar->setText(p.avatarLetter);
    m_email->setText(p.email);
    m_username->setText(p.username);
    m_organization->setText(p.organization);
    m_syncing->setVisible(loading());
    auto* rolesRow = static_cast<QHBoxLayout*>(m_roles->layout());
    // deleteLater waits for the event loop, so each old tag is hidden first to leave the row at
    // once. A second render() before the deletion finds the same tags again, and Qt still deletes
    // each one once.
    for (KitTag* tag : m_roles->findChildren<KitTag*>()) {
        tag->hide();
        tag->deleteLater();
    }
    m_noRoles->setVisible(p.roles.isEmpty());
    // New tags go to the front of the row: with two roles they take positions 0 and 1, and the old
    // tags, the placeholder and the stretch move behind them.
    int at = 0;
    for (const AccountProfile::Role& role : p.roles) {
        const QColor color = role.warning ? KitResources::style().warning : KitResources::style().success;
        rolesRow->insertWidget(at++, new KitTag(roleDisplayName(t, role.code), color, KitTag::Look::tinted, m_roles));
    }
    m_other->setVisible(p.showOtherSettings);
    // Text and enabled state both follow submitting(), so the button is only as current as the
    // controller's last `changed`.
    m_change->setText(submitting() ? t.submitting() : t.changePassword());
    m_change->setEnabled(!submitting());
}

// Runs from the button and from Enter in the confirm field. A problem with the input ends in a
// toast, with nothing sent and the fields left as typed.
void AccountManagementPage::changePassword()
{
    if (submitting()) {
        return;
    }
    if (QWidget* focus = focusWidget()) {
        focus->clearFocus();
    }
    const AppL10n& t = AppL10n::current();
    switch (checkPasswordChange(m_current->text(), m_new->text(), m_confirm->text())) {
    case PasswordProblem::emptyField:
        KitToast::show(this, t.fillAllPasswordFields());
        return;
    case PasswordProblem::mismatch:
        KitToast::show(this, t.newPasswordsDoNotMatch());
        return;
    case PasswordProblem::sameAsOld:
        KitToast::show(this, t.newPasswordSameAsOld());
        return;
    case PasswordProblem::none:
        break;
    }
    // The platform's refusal may quote either password.
    rememberTypedSecret(m_current->text());
    rememberTypedSecret(m_new->text());
    // Started only after both passwords are remembered, because the request begins within this
    // call and its failure may come back at any time after.
    QCoro::Task<> change = m_calls.run([&] { return m_controller->changePassword(m_current->text(), m_new->text()); });
    Q_UNUSED(change);
}

// The answer comes through a callback, and the page may be gone by then; the QPointer turns null
// in that case and the answer is dropped. After a confirmed logout it is the controller's
// loggedOut signal that closes the page, not this method.
void AccountManagementPage::logOut()
{
    const AppL10n& t = AppL10n::current();
    QPointer<AccountManagementPage> self(this);
    KitDialog::confirm(this, t.confirmLogOut(), t.logOutNow(), [self](bool confirmed) {
        if (confirmed && self) {
            QCoro::Task<> out = self->m_calls.run([&] { return self->m_controller->logout(); });
            Q_UNUSED(out);
        }
    });
}
