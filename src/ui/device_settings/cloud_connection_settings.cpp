/*
 * Shows and edits the device's cloud slots. CloudSettingsController holds the configuration and
 * the load and save state; its changed signal leads to render, which brings the header, the cards
 * and their editors in line with that state. Edits go the other way, as functions that take the
 * current slot configuration and return the next one, handed to the controller's update by a
 * card's switch or editor. The frames of the cards are built once in the constructor, while
 * editors are made and dropped in render as slots are enabled, disabled or change their platform.
 * CloudConnectionPopup puts the page in a dialog, and showCloudConnectionSettings decides whether
 * to open it.
 */
#include "ui/device_settings/cloud_connection_settings.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "device/wy_api_client.h"
#include "kit/kit_button.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_switch.h"
#include "kit/kit_toast.h"
#include "kit/popup_wrap.h"
#include "ui/device_settings/cloud_slot_editor.h"
#include "ui/device_settings/settings_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Changes a copy of the label's own palette, so its other colour roles stay as they are.
void paint(QLabel* label, const QColor& color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

} // namespace

// Builds the whole page first, then connects the controller, and loads last. The widgets made
// without a parent in the initializer list get one from the layouts and the stack they are added
// to.
CloudConnectionSettings::CloudConnectionSettings(
    WyApiClient& api, bool advancedMode, std::chrono::milliseconds pollInterval, QWidget* parent)
    : QWidget(parent)
    , m_controller(new CloudSettingsController(api, advancedMode, pollInterval, this))
    , m_stack(new QStackedWidget(this))
    , m_spinner(new QProgressBar())
    , m_title(new QLabel())
    , m_statusIcon(new QLabel())
    , m_statusText(new QLabel())
    , m_save(new KitButton(KitButton::Kind::primary))
{
    setObjectName(QStringLiteral("cloudConnectionSettings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);

    auto* loading = new QWidget();
    auto* loadingColumn = new QVBoxLayout(loading);
    // An empty range turns the bar into a busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedWidth(120);
    loadingColumn->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The first page added has index 0, the second index 1; render picks between them by these
    // numbers.
    m_stack->addWidget(loading);

    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 8, 16, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout();
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    header->addWidget(m_title, 1);
    header->addWidget(m_statusIcon);
    m_statusText->setObjectName(QStringLiteral("cloudSaveStatus"));
    header->addWidget(m_statusText);
    column->addLayout(header);

    auto* scroll = kitScrollArea(nullptr, page);
    auto* cards = new QWidget();
    auto* cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(12);
    // The set of cards is fixed here: render walks over m_cards and adds no card later.
    for (int slot : m_controller->shownSlots()) {
        buildCard(slot, cardColumn);
    }
    cardColumn->addStretch(1);
    scroll->setWidget(cards);
    column->addWidget(scroll, 1);
    m_save->setObjectName(QStringLiteral("cloudSaveButton"));
    column->addWidget(m_save);
    m_stack->addWidget(page);

    connect(m_save, &QPushButton::clicked, this, [this] { m_controller->save(); });
    connect(m_controller, &CloudSettingsController::changed, this, [this] { render(); });
    connect(m_controller, &CloudSettingsController::loadFailedNotice, this,
        [this] { KitToast::show(this, AppL10n::current().cloudLoadFailed(), KitToast::Kind::failure); });
    // Pixmaps and palette colours are computed from the style in render, so a style change needs a
    // full render.
    KitResources::followStyle(this, [this] { render(); });
    // The title and the Save text are set here; the status, card and badge texts depend on the
    // state as well, so render sets them.
    AppLocalizer::bind(this, [this] {
        m_title->setText(AppL10n::current().cloudConfigTitle());
        m_save->setText(AppL10n::current().cloudSave());
        render();
    });
    render();
    // Comes after the connections, so that changed and loadFailedNotice reach the page even if
    // load emits them at once.
    m_controller->load();
}

// Builds the fixed frame of one card: header with icon, title and switch, the badge row and an
// empty body. Texts, colours and the editor are left to render, which finds the parts through
// m_cards.
void CloudConnectionSettings::buildCard(int slot, QVBoxLayout* column)
{
    Card c;
    c.card = new QWidget();
    c.card->setObjectName(QStringLiteral("cloudSlotCard%1").arg(slot));
    auto* cardColumn = new QVBoxLayout(c.card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(6);
    c.header = new QWidget(c.card);
    c.header->setObjectName(QStringLiteral("cloudSlotHeader"));
    // Without this a plain child widget does not paint its Window colour, and the tint that render
    // puts in the header's palette would not show.
    c.header->setAutoFillBackground(true);
    auto* headerLine = new QHBoxLayout(c.header);
    headerLine->setContentsMargins(10, 6, 10, 6);
    c.icon = new QLabel(c.header);
    c.title = new QLabel(c.header);
    c.enabled = new KitSwitch(c.header);
    c.enabled->setObjectName(QStringLiteral("cloudSlotSwitch%1").arg(slot));
    headerLine->addWidget(c.icon);
    headerLine->addWidget(c.title, 1);
    headerLine->addWidget(c.enabled);
    cardColumn->addWidget(c.header);
    c.badgeRow = new QWidget(c.card);
    auto* badgeLine = new QHBoxLayout(c.badgeRow);
    badgeLine->setContentsMargins(0, 0, 4, 0);
    badgeLine->addStretch(1);
    c.badgeIcon = new QLabel(c.badgeRow);
    c.badge = new QLabel(c.badgeRow);
    c.badge->setObjectName(QStringLiteral("cloudSlotBadge%1").arg(slot));
    badgeLine->addWidget(c.badgeIcon);
    badgeLine->addWidget(c.badge);
    cardColumn->addWidget(c.badgeRow);
    c.body = new QVBoxLayout();
    cardColumn->addLayout(c.body);
    // clicked comes from the user alone; the setChecked in render does not emit it, so drawing the
    // state does not send an edit back.
    connect(c.enabled, &QAbstractButton::clicked, this, [this, slot](bool on) {
        m_controller->update(slot, [on](const CloudConnectionConfig& config) {
            // Copies the configuration it is given and changes one field, so the other settings of
            // the slot are kept.
            CloudConnectionConfig next = config;
            next.enabled = on;
            return next;
        });
    });
    column->addWidget(c.card);
    // Stored last because the map takes a copy: pointers set in c after this would be missing from
    // the stored card.
    m_cards.insert(slot, c);
}

// Redraws the page from the controller's state. It can run at any time after construction and
// keeps an editor that still fits, so typing is not interrupted by a change elsewhere.
void CloudConnectionSettings::render()
{
    const CloudSettingsController& ctl = *m_controller;
    m_stack->setCurrentIndex(ctl.loading() ? 0 : 1);
    const KitStyle& s = KitResources::style();
    const AppL10n& t = AppL10n::current();
    QColor statusColour;
    // Stays empty while saving and for unsaved changes; the icon label is then hidden and gets no
    // new pixmap.
    std::optional<SettingsIcon> statusIcon;
    switch (ctl.saveStatus()) {
    case CloudSettingsController::SaveStatus::saving:
        m_statusText->setText(t.cloudSaving());
        statusColour = s.secondaryText;
        break;
    case CloudSettingsController::SaveStatus::failed:
        m_statusText->setText(t.cloudSaveFailed());
        statusColour = s.danger;
        statusIcon = SettingsIcon::error;
        break;
    case CloudSettingsController::SaveStatus::changed:
        m_statusText->setText(t.cloudChanged());
        statusColour = s.warning;
        break;
    case CloudSettingsController::SaveStatus::saved:
        m_statusText->setText(t.cloudSaved());
        statusColour = s.success;
        statusIcon = SettingsIcon::check;
        break;
    }
    paint(m_statusText, statusColour);
    m_statusIcon->setVisible(statusIcon.has_value());
    if (statusIcon) {
        m_statusIcon->setPixmap(settingsIcon(*statusIcon, statusColour, 16).pixmap(16, 16));
    }
    m_save->setEnabled(ctl.canSave());
    m_save->setIcon(kitIcon(KitIcon::check, s.surface, 18));

    // Before a configuration has arrived there is nothing to fill the cards with. The header and
    // the Save button above are already up to date by then.
    if (!ctl.config()) {
        return;
    }
    for (auto it = m_cards.begin(); it != m_cards.end(); ++it) {
        const int slot = it.key();
        // A reference, because the editor pointer set or cleared below must end up in the stored
        // card.
        Card& c = it.value();
        const CloudConnectionConfig& config = ctl.config()->slot(slot);
        const QColor tint = config.enabled ? s.primary : s.secondaryText;
        c.icon->setPixmap(settingsIcon(SettingsIcon::cloud, tint, 20).pixmap(20, 20));
        // The slot number is shown in advanced mode only.
        c.title->setText(ctl.advancedMode() ? t.cloudPlatformNumber(slot) : t.cloudPlatform());
        paint(c.title, tint);
        QPalette headerPal = c.header->palette();
        QColor fill = tint;
        // 8 % opacity gives a pale shade of the same colour as the icon and title: the primary
        // colour for an enabled slot, the secondary text colour for a disabled one.
        fill.setAlphaF(0.08);
        headerPal.setColor(QPalette::Window, fill);
        c.header->setPalette(headerPal);
        c.enabled->setChecked(config.enabled);
        c.badgeRow->setVisible(config.enabled);
        const bool connected = ctl.connected(slot);
        const QColor badgeColour = connected ? s.success : s.danger;
        c.badge->setText(connected ? t.cloudSlotConnected() : t.cloudSlotNotConnected());
        paint(c.badge, badgeColour);
        c.badgeIcon->setPixmap(
            settingsIcon(connected ? SettingsIcon::check : SettingsIcon::error, badgeColour, 16).pixmap(16, 16));
        // An editor that no longer fits goes once control is back in the event loop: the
        // change may come from one of its own controls.
        if (c.editor && (!config.enabled || !c.editor->fits(config))) {
            // Hidden right away, since leaving the layout does not hide a widget and the old
            // editor would stay on screen until its deletion.
            c.editor->hide();
            c.body->removeWidget(c.editor);
            c.editor->deleteLater();
            // Lets the code below build a replacement in this same pass when the slot is still
            // enabled, for example after its platform was changed.
            c.editor = nullptr;
        }
        if (!config.enabled) {
            continue;
        }
        if (!c.editor) {
            // The editor's callback holds a guarded pointer, so an edit sent after the controller
            // is gone is dropped.
            QPointer<CloudSettingsController> controller = m_controller;
            c.editor = new CloudSlotEditor(slot, config, ctl.advancedMode(),
                [controller, slot](std::function<CloudConnectionConfig(const CloudConnectionConfig&)> edit) {
                    if (controller) {
                        controller->update(slot, edit);
                    }
                });
            // The editor is made without a parent; adding it to the card's layout makes it a child
            // of the card.
            c.body->addWidget(c.editor);
        } else {
            // The widgets are kept, and with them the focus and the cursor of the field being
            // typed in.
            c.editor->refresh(config);
        }
    }
}

KitSwitch* CloudConnectionSettings::slotSwitch(int slot) const
{
    return m_cards.contains(slot) ? m_cards[slot].enabled : nullptr;
}

QLabel* CloudConnectionSettings::slotBadge(int slot) const
{
    // isVisibleTo ignores whether the page itself is on screen, so this also works before it is
    // shown. The result is nullptr for a disabled slot, and also while the loading page is in
    // front, as the stack hides the other one.
    return m_cards.contains(slot) && m_cards[slot].badgeRow->isVisibleTo(this) ? m_cards[slot].badge : nullptr;
}

CloudSlotEditor* CloudConnectionSettings::slotEditor(int slot) const
{
    // Also nullptr for a disabled slot and before the first configuration, since render creates
    // the editors.
    return m_cards.contains(slot) ? m_cards[slot].editor : nullptr;
}

// ---- the popup ---------------------------------------------------------------------------

CloudConnectionPopup::CloudConnectionPopup(
    WyApiClient& api, bool advancedMode, std::chrono::milliseconds pollInterval, QWidget* parent)
    : QDialog(parent)
    , m_page(new CloudConnectionSettings(api, advancedMode, pollInterval, this))
{
    setObjectName(QStringLiteral("cloudConnectionPopup"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 4, 0);
    column->setSpacing(0);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    // reject ends the dialog as Escape does; with WA_DeleteOnClose set, as in
    // showCloudConnectionSettings, both also delete it.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    column->addWidget(close, 0, Qt::AlignRight);
    column->addWidget(m_page, 1);
    KitResources::followStyle(this, [this, close] {
        const KitStyle& s = KitResources::style();
        close->setIcon(kitIcon(KitIcon::close, s.secondaryText, 20));
        QPalette pal = palette();
        pal.setColor(QPalette::Window, s.surface);
        pal.setColor(QPalette::WindowText, s.text);
        setPalette(pal);
    });
    AppLocalizer::bind(this, [this] { setWindowTitle(AppL10n::current().cloudConfigTitle()); });
}

// Sizes and centres the popup over the parent's window before it appears, anew on each show.
// Without a parent the dialog keeps its default size and place.
void CloudConnectionPopup::showEvent(QShowEvent* event)
{
    if (QWidget* host = parentWidget()) {
        const QSize area = host->window()->size();
        const PopupGeometry g = popupGeometry(area.width(), area.height(), 0, 450);
        // The height is cut to whole pixels: a window 755 high gives 664.4, so 664.
        resize(static_cast<int>(g.width), static_cast<int>(area.height() * 0.88));
        const QPoint centre = host->window()->mapToGlobal(QPoint(area.width() / 2, area.height() / 2));
        // Uses the size after resize, which may have been held to the layout's minimum. For a 1000
        // x 755 window at (100, 100) the centre is (600, 477), and a 450 x 664 popup goes to (375,
        // 145).
        move(centre - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}

// The popup belongs to the anchor's window and deletes itself on close, so a caller that keeps the
// returned pointer needs a QPointer. It also works on the scope's API client by reference, which
// must outlive it.
CloudConnectionPopup* showCloudConnectionSettings(QWidget* anchor, const DeviceScope& scope, bool advancedMode)
{
    if (!anchor) {
        return nullptr;
    }
    WyApiClient& api = scope.settings().apiClient();
    // An empty base URL means there is no local address to send the settings to.
    if (api.baseUrl().isEmpty()) {
        KitToast::show(anchor, AppL10n::current().cloudNeedDeviceWifi());
        return nullptr;
    }
    auto* popup = new CloudConnectionPopup(api, advancedMode, scope.settings().timings.cloudRefresh, anchor->window());
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // open returns at once instead of running its own event loop, so the caller gets the popup
    // while it is showing.
    popup->open();
    return popup;
}
