/*
 * Builds the Wi-Fi form and carries values between its widgets and the controller. The widgets
 * themselves hold the edited values: a finished read overwrites them through apply(), while any
 * other change of the controller only redraws through render(), so typed text survives it. On
 * Confirm, draft() collects the widgets' values, which are trimmed, checked and handed to the
 * controller to save. The popup closes only after a save that succeeded.
 */
#include "ui/device_settings/setting_wifi.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "device/wy_api_client.h"
#include "kit/kit_divider.h"
#include "kit/kit_resources.h"
#include "kit/kit_switch.h"
#include "ui/device_settings/logic/wifi_settings_controller.h"
#include "ui/device_settings/settings_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The controller is built from m_scope, because the parameter has been moved from by then; m_scope
// must therefore stay declared before m_controller. Labels and switches made without a parent get
// one when a layout or settingsRow() takes them in.
SettingWifi::SettingWifi(DeviceScope scope, QWidget* parent)
    : SettingsPanel(parent)
    , m_scope(std::move(scope))
    , m_controller(new WifiSettingsController(m_scope.settings().apiClient(), this))
    , m_stack(new QStackedWidget(this))
    , m_loadingText(new QLabel())
    , m_masterLabel(new QLabel())
    , m_master(new KitSwitch())
    , m_savingText(new QLabel())
{
    setObjectName(QStringLiteral("settingWifi"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);
    m_loadingText->setAlignment(Qt::AlignCenter);
    m_loadingText->setMinimumHeight(120);
    // The order of the pages matters: the loading text is page 0 and the form page 1, and render()
    // picks them by these indexes.
    m_stack->addWidget(m_loadingText);

    auto* form = new QWidget();
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 8, 20, 12);
    column->setSpacing(4);
    m_master->setObjectName(QStringLiteral("wifiMasterSwitch"));
    column->addWidget(settingsRow(form, m_masterLabel, m_master));
    // Index 0 is the client section and 1 the access point, here and in every other method. Both
    // must be built before anything calls render() or retranslate(), which use the sections'
    // widgets without a null check.
    for (int i = 0; i < 2; ++i) {
        column->addWidget(new KitDivider(Qt::Horizontal, form));
        column->addWidget(buildSection(i));
    }
    column->addWidget(m_savingText);
    m_stack->addWidget(form);
    // clicked comes from the user's clicks and not from setChecked(), so apply() can set the
    // switches without setting off a redraw for each.
    connect(m_master, &QAbstractButton::clicked, this, [this] { render(); });
    connect(m_controller, &WifiSettingsController::read, this, [this] { apply(); });
    connect(m_controller, &WifiSettingsController::changed, this, [this] { render(); });
    connect(m_controller, &WifiSettingsController::failed, this,
        [this](const QString& text) { toast(text, KitToast::Kind::failure); });
    // render() runs again on a style change because the eye icons are drawn in the style's
    // secondary colour and don't follow a palette.
    KitResources::followStyle(this, [this] {
        const KitStyle& s = KitResources::style();
        QPalette pal = m_savingText->palette();
        pal.setColor(QPalette::WindowText, s.secondaryText);
        m_savingText->setPalette(pal);
        render();
    });
    AppLocalizer::bind(this, [this] { retranslate(); });
    // The load starts last, when the signals it answers with are connected and the widgets they
    // fill exist.
    m_calls.run([this] { loadWifi(); });
}

// Creates the widgets of one section, stores them in m_sections[index] and returns their container
// without a parent; the caller's layout adopts it. The stored pointers don't own anything, as the
// widgets belong to the Qt parent tree.
QWidget* SettingWifi::buildSection(int index)
{
    Section& s = m_sections[index];
    auto* section = new QWidget();
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    s.title = new QLabel();
    QFont bold = s.title->font();
    bold.setBold(true);
    s.title->setFont(bold);
    s.enabled = new KitSwitch();
    s.enabled->setObjectName(index == 0 ? QStringLiteral("clientSwitch") : QStringLiteral("apSwitch"));
    column->addWidget(settingsRow(section, s.title, s.enabled));
    // The three lines are status, IP address and MAC address, in that order; retranslate() fills
    // the captions and render() the values by the same indexes.
    for (int i = 0; i < 3; ++i) {
        auto* line = new QHBoxLayout();
        s.captions[i] = new QLabel(section);
        s.captions[i]->setFixedWidth(88);
        s.values[i] = new QLabel(section);
        s.values[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        s.values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(s.captions[i]);
        line->addWidget(s.values[i], 1);
        column->addLayout(line);
    }
    s.ssidLabel = new QLabel(QStringLiteral("SSID"));
    s.ssid = new QLineEdit();
    s.ssid->setObjectName(index == 0 ? QStringLiteral("clientSsid") : QStringLiteral("apSsid"));
    s.ssid->setPlaceholderText(QStringLiteral("SSID"));
    s.ssid->setClearButtonEnabled(true);
    s.ssid->setFixedWidth(180);
    column->addWidget(settingsRow(section, s.ssidLabel, s.ssid));
    // The input and the eye button share one container because settingsRow() takes a single
    // control.
    auto* passwordControls = new QWidget();
    auto* passwordLine = new QHBoxLayout(passwordControls);
    passwordLine->setContentsMargins(0, 0, 0, 0);
    s.password = new QLineEdit(passwordControls);
    s.password->setObjectName(index == 0 ? QStringLiteral("clientPassword") : QStringLiteral("apPassword"));
    s.password->setEchoMode(QLineEdit::Password);
    s.password->setFixedWidth(180);
    s.eye = new QToolButton(passwordControls);
    s.eye->setAutoRaise(true);
    s.eye->setIconSize(QSize(18, 18));
    passwordLine->addWidget(s.password);
    passwordLine->addWidget(s.eye);
    s.passwordLabel = new QLabel();
    column->addWidget(settingsRow(section, s.passwordLabel, passwordControls));
    connect(s.enabled, &QAbstractButton::clicked, this, [this] { render(); });
    // Only the flag flips here; render() turns it into the echo mode and the icon, so that the two
    // can't disagree.
    connect(s.eye, &QToolButton::clicked, this, [this, index] {
        m_sections[index].shown = !m_sections[index].shown;
        render();
    });
    return section;
}

bool SettingWifi::loading() const
{
    return m_controller->loading();
}

bool SettingWifi::saving() const
{
    return m_controller->saving();
}

// Names a section both in its heading and in the messages of confirm(), so the user can match a
// complaint to its section.
QString SettingWifi::sectionTitle(int index) const
{
    return index == 0 ? AppL10n::current().wifiClientMode() : AppL10n::current().wifiApMode();
}

void SettingWifi::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_loadingText->setText(t.settingsLoading());
    m_savingText->setText(t.settingsLoading());
    m_masterLabel->setText(t.wifiSwitch());
    for (int i = 0; i < 2; ++i) {
        Section& s = m_sections[i];
        s.title->setText(sectionTitle(i));
        s.captions[0]->setText(t.wifiStatus());
        s.captions[1]->setText(t.wifiIpAddress());
        s.captions[2]->setText(t.wifiMacAddress());
        s.password->setPlaceholderText(t.wifiPassword());
        s.passwordLabel->setText(t.wifiPassword());
    }
    // The status words are translated texts too, but render() sets them, so it has to run after a
    // change of language.
    render();
}

// Redraws what follows from the controller's state and the shown flags. It leaves the switches and
// the text of the inputs alone, so it can run while the user is editing, and it copes with a
// controller that has read nothing yet.
void SettingWifi::render()
{
    m_stack->setCurrentIndex(loading() ? 0 : 1);
    m_savingText->setVisible(saving());
    const AppL10n& t = AppL10n::current();
    const std::optional<WifiInfo>& info = m_controller->info();
    for (int i = 0; i < 2; ++i) {
        Section& s = m_sections[i];
        // Before the first read, info is empty and both sections get no status. With an info that
        // lacks only wlan1, section 0 shows its real values and section 1 shows "unavailable", "-"
        // and "-".
        const std::optional<WifiStatus> status
            = info ? (i == 0 ? info->status.wlan0 : info->status.wlan1) : std::nullopt;
        s.values[0]->setText(status && status->up ? t.wifiAvailable() : t.wifiUnavailable());
        s.values[1]->setText(status && status->ipAddress ? *status->ipAddress : QStringLiteral("-"));
        s.values[2]->setText(status && status->macAddress ? *status->macAddress : QStringLiteral("-"));
        s.password->setEchoMode(s.shown ? QLineEdit::Normal : QLineEdit::Password);
        s.eye->setIcon(
            settingsIcon(s.shown ? SettingsIcon::eye : SettingsIcon::eyeOff, KitResources::style().secondaryText));
    }
}

// Overwrites every switch and input with what the device reported, unsaved edits included. It
// dereferences info() unchecked, so it may run only once the controller holds one, which is why it
// hangs on the read signal alone.
void SettingWifi::apply()
{
    const WifiDraft d = WifiDraft::from(*m_controller->info());
    m_master->setChecked(d.wifi);
    m_sections[0].enabled->setChecked(d.clientEnabled);
    m_sections[1].enabled->setChecked(d.apEnabled);
    m_sections[0].ssid->setText(d.clientSsid);
    m_sections[0].password->setText(d.clientPassword);
    m_sections[1].ssid->setText(d.apSsid);
    m_sections[1].password->setText(d.apPassword);
}

// Returns the text exactly as typed, outer spaces included; confirm() does the trimming.
WifiDraft SettingWifi::draft() const
{
    WifiDraft d;
    d.wifi = m_master->isChecked();
    d.clientEnabled = m_sections[0].enabled->isChecked();
    d.apEnabled = m_sections[1].enabled->isChecked();
    d.clientSsid = m_sections[0].ssid->text();
    d.clientPassword = m_sections[0].password->text();
    d.apSsid = m_sections[1].ssid->text();
    d.apPassword = m_sections[1].password->text();
    return d;
}

QCoro::Task<> SettingWifi::loadWifi()
{
    return m_controller->load();
}

// Each early return leaves the popup open with the inputs in place, so the user can correct them
// and confirm again. A Confirm during a load or a save is dropped without a message.
QCoro::Task<> SettingWifi::confirm()
{
    if (loading() || saving()) {
        co_return;
    }
    const AppL10n& t = AppL10n::current();
    // info() is still empty when the read failed. The inputs then show nothing from the device and
    // there is nothing to compare a draft with, so no save is tried.
    if (!m_controller->info()) {
        toast(t.measureFailed(), KitToast::Kind::failure);
        co_return;
    }
    const WifiDraft d = draft().trimmed();
    // The trimmed texts go back into the inputs, so that the user sees what is really sent. An
    // input that already matches is skipped, since setText() would move its cursor and clear its
    // undo history.
    const std::pair<QLineEdit*, QString> inputs[]
        = {{m_sections[0].ssid, d.clientSsid}, {m_sections[0].password, d.clientPassword},
            {m_sections[1].ssid, d.apSsid}, {m_sections[1].password, d.apPassword}};
    for (const auto& [input, text] : inputs) {
        if (input->text() != text) {
            input->setText(text);
        }
    }
    // One problem is reported at a time; the next one shows at the next Confirm. The index given
    // to sectionTitle() must match the section the problem names.
    if (const std::optional<WifiProblem> problem = wifiProblem(d)) {
        switch (*problem) {
        case WifiProblem::clientSsidEmpty:
            toast(t.wifiSsidEmpty(sectionTitle(0)));
            break;
        case WifiProblem::clientPasswordEmpty:
            toast(t.wifiPasswordEmpty(sectionTitle(0)));
            break;
        case WifiProblem::apSsidEmpty:
            toast(t.wifiSsidEmpty(sectionTitle(1)));
            break;
        case WifiProblem::apPasswordEmpty:
            toast(t.wifiPasswordEmpty(sectionTitle(1)));
            break;
        }
        co_return;
    }
    // The panel can be deleted while the save is awaited, so the pointer is checked before any
    // member is used again. A save that returns false keeps the popup open.
    QPointer<SettingWifi> self(this);
    QCoro::Task<bool> save = m_controller->save(d);
    const bool saved = co_await std::move(save);
    if (saved && self) {
        closeWithSuccess();
    }
}

// The panel is made without a parent, as openSettingsPanel() takes it over or deletes it when
// there is no anchor. The title is passed as a function so that it can be read again after a
// change of language.
void openSettingWifi(QWidget* anchor, const DeviceScope& scope)
{
    openSettingsPanel(
        anchor, new SettingWifi(scope), [] { return AppL10n::current().wifiTitle(); }, true);
}
