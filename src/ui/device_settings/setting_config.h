#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/device_settings/logic/settings_rules.h"
#include "ui/device_settings/settings_widgets.h"

#include <optional>

class QComboBox;
class QLabel;

// The "Factory Config" panel: the device model the device reports in its profile, read
// and written over the device's local HTTP address. The serial number and manufacturer
// go back as the device's profile holds them (the configured texts only when it has
// none), and nothing is written while no model was read or chosen.
class SettingConfig : public SettingsPanel {
    Q_OBJECT
public:
    explicit SettingConfig(DeviceScope scope, QWidget* parent = nullptr);

    QCoro::Task<> confirm() override;
    QCoro::Task<> loadProfile();

    bool busy() const { return m_busy; }
    const std::optional<QString>& model() const { return m_model; }
    void chooseModel(const QString& model);
    QComboBox* modelChoice() const { return m_choice; }

private:
    void render();

    DeviceScope m_scope;
    std::optional<QString> m_model;
    DeviceProfile m_profile;
    bool m_busy = true;
    QLabel* m_label;
    QComboBox* m_choice;
};

// Opens the panel in a centred popup titled "Factory Config".
void openSettingConfig(QWidget* anchor, const DeviceScope& scope);
