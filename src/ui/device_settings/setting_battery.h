#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/device_settings/settings_widgets.h"

class KitSwitch;
class QLabel;

// The "Battery Management" panel: whether the battery may be charged and whether its
// load is cut off; only the switches that changed are written.
class SettingBatteryManagement : public SettingsPanel {
    Q_OBJECT
public:
    explicit SettingBatteryManagement(DeviceScope scope, QWidget* parent = nullptr);

    QCoro::Task<> confirm() override;
    KitSwitch* chargeSwitch() const { return m_charge; }
    KitSwitch* cutoffSwitch() const { return m_cutoff; }

private:
    DeviceScope m_scope;
    QLabel* m_chargeLabel;
    KitSwitch* m_charge;
    QLabel* m_cutoffLabel;
    KitSwitch* m_cutoff;
};

// Opens the panel in a centred popup titled "Battery Management".
void openSettingBatteryManagement(QWidget* anchor, const DeviceScope& scope);
