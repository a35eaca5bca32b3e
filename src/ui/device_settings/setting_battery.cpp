/*
 * Shows two switches for the battery and writes them to the device when the panel is confirmed.
 * The switches start from the attribute set held by the bloc, and confirm() compares them with
 * that set again to find what to send. After a successful write the same two values go back into
 * the bloc, so the rest of the UI sees them without a new read. The panel and the bloc are both
 * held weakly across the network wait.
 */
#include "ui/device_settings/setting_battery.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/wy_api_client.h"
#include "kit/kit_divider.h"
#include "kit/kit_switch.h"
#include "state/wy_device_bloc.h"
#include "ui/device_settings/logic/settings_rules.h"

#include <nlohmann/json.hpp>

#include <QLabel>
#include <QVBoxLayout>

SettingBatteryManagement::SettingBatteryManagement(DeviceScope scope, QWidget* parent)
    : SettingsPanel(parent)
    , m_scope(std::move(scope))
    , m_chargeLabel(new QLabel())
    , m_charge(new KitSwitch())
    , m_cutoffLabel(new QLabel())
    , m_cutoff(new KitSwitch())
{
    setObjectName(QStringLiteral("settingBattery"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 12);
    m_charge->setObjectName(QStringLiteral("batteryChargeSwitch"));
    m_cutoff->setObjectName(QStringLiteral("batteryCutoffSwitch"));
    column->addWidget(settingsRow(this, m_chargeLabel, m_charge));
    column->addWidget(new KitDivider(Qt::Horizontal, this));
    column->addWidget(settingsRow(this, m_cutoffLabel, m_cutoff));
    // Without a bloc or a loaded attribute set the switches fall back to charging allowed and load
    // not cut off. These are display defaults only, as confirm() refuses to write in that state.
    const std::optional<WyDeviceAttribute> a
        = m_scope.attributes ? m_scope.attributes->state().deviceAttribute : std::nullopt;
    m_charge->setChecked(a ? a->batteryCharge : true);
    m_cutoff->setChecked(a ? a->batteryLoadCutoff : false);
    AppLocalizer::bind(this, [this] {
        m_chargeLabel->setText(AppL10n::current().batteryAllowCharging());
        m_cutoffLabel->setText(AppL10n::current().batteryCutOffLoad());
    });
}

QCoro::Task<> SettingBatteryManagement::confirm()
{
    // The attributes are copied before the wait, so the comparison and the later copyWith() work
    // on a set that cannot vanish with the bloc.
    const QPointer<WyDeviceBloc> holder = m_scope.attributes;
    const std::optional<WyDeviceAttribute> attributes = holder ? holder->state().deviceAttribute : std::nullopt;
    if (!attributes) {
        toast(AppL10n::current().settingsNeedDeviceWifi());
        co_return;
    }
    const bool charge = m_charge->isChecked();
    const bool cutoff = m_cutoff->isChecked();
    // Both switches back at their loaded values give an empty object, and the panel then closes
    // without a request or a success message.
    const Json changes = batteryChanges(*attributes, charge, cutoff);
    if (changes.empty()) {
        closePanel();
        co_return;
    }
    // The panel can be destroyed while the request runs, so no member may be touched after the
    // co_await until this pointer has been checked.
    QPointer<SettingBatteryManagement> self(this);
    bool saved = false;
    try {
        QCoro::Task<bool> write = m_scope.settings().apiClient().saveDeviceAttributes(changes);
        saved = co_await std::move(write);
    } catch (...) {
        debugLog(QStringLiteral("设置电池管理失败：") + exceptionText(std::current_exception()));
    }
    if (!self) {
        co_return;
    }
    // An answer of false and an exception both end here, and the panel stays open with the user's
    // switch positions.
    if (!saved) {
        toast(AppL10n::current().measureFailed(), KitToast::Kind::failure);
        co_return;
    }
    if (holder) {
        WyDeviceAttribute::Changes edit;
        edit.batteryCharge = charge;
        edit.batteryLoadCutoff = cutoff;
        holder->updateDeviceAttributes(attributes->copyWith(edit));
    }
    closeWithSuccess();
}

void openSettingBatteryManagement(QWidget* anchor, const DeviceScope& scope)
{
    openSettingsPanel(
        anchor, new SettingBatteryManagement(scope), [] { return AppL10n::current().settingsBatteryManagement(); },
        true);
}
