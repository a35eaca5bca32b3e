/*
 * Edits the device's Ethernet configuration: the mode, either DHCP or static, and five address
 * fields. The constructor starts a read that fills the fields and keeps the configuration in
 * m_config. render() derives the look of the inputs from m_mode and m_saving, so code that changes
 * either one calls it afterwards. confirm() trims and checks the fields, then sends them together
 * with the configuration read before, and closes the panel on success.
 */
#include "ui/device_settings/setting_network.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/l10n/device_error_text.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/wy_api_client.h"
#include "kit/kit_divider.h"
#include "kit/kit_resources.h"
#include "kit/kit_tag.h"
#include "state/wy_device_bloc.h"
#include "ui/device_settings/logic/settings_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

SettingNetwork::SettingNetwork(DeviceScope scope, QWidget* parent)
    : SettingsPanel(parent)
    , m_scope(std::move(scope))
    , m_modeLabel(new QLabel())
    , m_dhcp(new KitChoiceTag(QStringLiteral("DHCP"), KitChoiceTag::Look::pill, true))
    , m_static(new KitChoiceTag(QStringLiteral("Static"), KitChoiceTag::Look::pill, true))
    , m_savingText(new QLabel(this))
{
    setObjectName(QStringLiteral("settingNetwork"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 12);
    column->setSpacing(2);
    // The two tags share a plain container, since settingsRow() takes one widget for the
    // right-hand side.
    auto* tags = new QWidget();
    auto* tagLine = new QHBoxLayout(tags);
    tagLine->setContentsMargins(0, 0, 0, 0);
    m_dhcp->setObjectName(QStringLiteral("dhcpTag"));
    m_static->setObjectName(QStringLiteral("staticTag"));
    tagLine->addWidget(m_dhcp);
    tagLine->addWidget(m_static);
    column->addWidget(settingsRow(this, m_modeLabel, tags));
    // The index order address, netmask, gateway, dns1, dns2 is used again for the hints, in
    // draft(), in loadNetConfig() and in confirm(), so a reordering has to touch them all.
    const char* const names[5] = {"ipInput", "netmaskInput", "gatewayInput", "dns1Input", "dns2Input"};
    for (int i = 0; i < 5; ++i) {
        column->addWidget(new KitDivider(Qt::Horizontal, this));
        m_labels[i] = new QLabel();
        m_inputs[i] = new QLineEdit();
        m_inputs[i]->setObjectName(QString::fromLatin1(names[i]));
        m_inputs[i]->setFixedWidth(220);
        column->addWidget(settingsRow(this, m_labels[i], m_inputs[i]));
    }
    column->addWidget(m_savingText);
    // Shows the address the bloc already knows until the read replaces it; without a bloc the
    // field starts empty.
    m_inputs[0]->setText(m_scope.attributes ? m_scope.attributes->state().ipAddress : QString());
    connect(m_dhcp, &QPushButton::clicked, this, [this] { chooseMode(NetConfigMode::dhcp); });
    connect(m_static, &QPushButton::clicked, this, [this] { chooseMode(NetConfigMode::staticMode); });
    // render() puts theme colours into the input palettes, so it has to run again whenever the
    // style changes.
    KitResources::followStyle(this, [this] { render(); });
    AppLocalizer::bind(this, [this] { retranslate(); });
    // Started last, when the fields and both tags that the reply will fill are in place.
    m_calls.run([this] { loadNetConfig(); });
}

QString SettingNetwork::label(NetworkField field) const
{
    const AppL10n& t = AppL10n::current();
    switch (field) {
    case NetworkField::address:
        return t.netIpAddress();
    case NetworkField::netmask:
        return t.netSubnetMask();
    case NetworkField::gateway:
        return t.netGateway();
    case NetworkField::dns1:
        return t.netPrimaryDns();
    case NetworkField::dns2:
        // Leaves the switch for the return below, which gives the function a result on every path.
        break;
    }
    return t.netSecondaryDns();
}

void SettingNetwork::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_modeLabel->setText(t.netNetworkMode());
    const QString hints[5]
        = {t.netIpHint(), t.netMaskHint(), t.netGatewayHint(), t.netPrimaryDnsHint(), t.netSecondaryDnsHint()};
    for (int i = 0; i < 5; ++i) {
        // The cast takes the loop index as a NetworkField, so the enumerators have to follow the
        // order of the inputs.
        m_labels[i]->setText(label(static_cast<NetworkField>(i)));
        m_inputs[i]->setPlaceholderText(hints[i]);
    }
    m_savingText->setText(t.settingsLoading());
    render();
}

void SettingNetwork::render()
{
    // Only static mode allows editing. In DHCP mode the fields turn read-only and take the
    // background colour but keep their text, so switching to static continues from those values.
    const bool editable = m_mode == NetConfigMode::staticMode;
    m_dhcp->setChecked(!editable);
    m_static->setChecked(editable);
    const KitStyle& s = KitResources::style();
    for (QLineEdit* input : m_inputs) {
        input->setReadOnly(!editable);
        input->setClearButtonEnabled(editable);
        QPalette pal = input->palette();
        pal.setColor(QPalette::Base, editable ? s.surface : s.background);
        input->setPalette(pal);
    }
    m_savingText->setVisible(m_saving);
}

void SettingNetwork::chooseMode(NetConfigMode mode)
{
    m_mode = mode;
    render();
}

// Returns the text exactly as typed; confirm() does the trimming.
NetworkDraft SettingNetwork::draft() const
{
    NetworkDraft d;
    d.mode = m_mode;
    d.address = m_inputs[0]->text();
    d.netmask = m_inputs[1]->text();
    d.gateway = m_inputs[2]->text();
    d.dns1 = m_inputs[3]->text();
    d.dns2 = m_inputs[4]->text();
    return d;
}

QCoro::Task<> SettingNetwork::loadNetConfig()
{
    QPointer<SettingNetwork> self(this);
    try {
        QCoro::Task<GetNetConfigResponse> read = m_scope.settings().apiClient().getNetConfig();
        const GetNetConfigResponse reply = co_await std::move(read);
        if (!self) {
            co_return;
        }
        // Kept beyond this call because confirm() passes it to networkParams() along with the
        // edited draft.
        m_config = reply.data.config;
        const NetworkDraft d = NetworkDraft::from(*m_config);
        // The mode is set before render() runs, so the fields become editable or read-only to
        // match the configuration just read.
        m_mode = d.mode;
        const QString values[5] = {d.address, d.netmask, d.gateway, d.dns1, d.dns2};
        for (int i = 0; i < 5; ++i) {
            m_inputs[i]->setText(values[i]);
        }
        render();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        debugLog(QStringLiteral("loadNetConfig error: ") + exceptionText(error));
        if (self) {
            toast(deviceErrorText(error, AppL10n::current().measureFailed()), KitToast::Kind::failure);
        }
    }
}

QCoro::Task<> SettingNetwork::confirm()
{
    // A second confirmation during a running write is ignored, so two configurations are never on
    // their way from this panel at once.
    if (m_saving) {
        co_return;
    }
    const NetworkDraft d = draft().trimmed();
    const QString values[5] = {d.address, d.netmask, d.gateway, d.dns1, d.dns2};
    for (int i = 0; i < 5; ++i) {
        // The trimmed text is put back so that the user sees what is sent. Unchanged fields are
        // skipped because setText() moves the cursor and clears the undo history.
        if (m_inputs[i]->text() != values[i]) {
            m_inputs[i]->setText(values[i]);
        }
    }
    const AppL10n& t = AppL10n::current();
    // The check comes before m_saving is set, so a rejected draft leaves the panel as it was. One
    // problem is reported at a time, by the field's translated name.
    if (const std::optional<NetworkProblem> problem = networkProblem(d)) {
        const QString name = label(problem->field);
        toast(problem->kind == NetworkProblem::Kind::empty ? t.netFieldEmpty(name) : t.netFieldInvalid(name));
        co_return;
    }
    QPointer<SettingNetwork> self(this);
    m_saving = true;
    render();
    try {
        QCoro::Task<SetNetConfigResponse> write
            = m_scope.settings().apiClient().setNetConfig(networkParams(d, m_config));
        const SetNetConfigResponse reply = co_await std::move(write);
        if (self) {
            // The flag is cleared before the panel closes, and only after the check that the panel
            // still exists.
            m_saving = false;
            render();
            closeWithSuccess();
            if (!reply.data.warnings.isEmpty()) {
                // A second toast with the device's warnings, one per line.
                toastNext(reply.data.warnings.join(QLatin1Char('\n')));
            }
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        debugLog(QStringLiteral("setNetConfig error: ") + exceptionText(error));
        if (self) {
            // The panel stays open with the entered values, and clearing the flag allows another
            // try.
            m_saving = false;
            render();
            toast(deviceErrorText(error, AppL10n::current().measureFailed()), KitToast::Kind::failure);
        }
    }
}

void openSettingNetwork(QWidget* anchor, const DeviceScope& scope)
{
    openSettingsPanel(
        anchor, new SettingNetwork(scope), [] { return AppL10n::current().settingsEthernetConfig(); }, true);
}
