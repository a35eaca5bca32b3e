#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/device_settings/logic/network_rules.h"
#include "ui/device_settings/settings_widgets.h"

#include <optional>

class KitChoiceTag;
class QLabel;
class QLineEdit;

// The "Ethernet Config" panel: DHCP or a static IPv4 address with mask, gateway and up
// to two DNS servers, read from the device when it opens and applied at once on Confirm.
class SettingNetwork : public SettingsPanel {
    Q_OBJECT
public:
    explicit SettingNetwork(DeviceScope scope, QWidget* parent = nullptr);

    QCoro::Task<> confirm() override;
    QCoro::Task<> loadNetConfig();

    NetConfigMode mode() const { return m_mode; }
    void chooseMode(NetConfigMode mode);
    bool saving() const { return m_saving; }
    NetworkDraft draft() const;
    QLineEdit* input(NetworkField field) const { return m_inputs[static_cast<int>(field)]; }

private:
    void render();
    void retranslate();
    QString label(NetworkField field) const;

    DeviceScope m_scope;
    NetConfigMode m_mode = NetConfigMode::staticMode;
    bool m_saving = false;
    std::optional<NetConfig> m_config;
    QLabel* m_modeLabel;
    KitChoiceTag* m_dhcp;
    KitChoiceTag* m_static;
    QLabel* m_labels[5] {};
    QLineEdit* m_inputs[5] {};
    QLabel* m_savingText;
};

// Opens the panel in a centred popup titled "Ethernet Config".
void openSettingNetwork(QWidget* anchor, const DeviceScope& scope);
