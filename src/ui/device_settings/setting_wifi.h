#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/device_settings/logic/wifi_rules.h"
#include "ui/device_settings/settings_widgets.h"

class KitSwitch;
class WifiSettingsController;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

// The "Wi-Fi Settings" panel: the master switch and, for the client interface (wlan0)
// and the device's access point (wlan1), a switch, the link state and addresses, SSID
// and password. It reads the device once and on Confirm sends only what differs.
class SettingWifi : public SettingsPanel {
    Q_OBJECT
public:
    explicit SettingWifi(DeviceScope scope, QWidget* parent = nullptr);

    QCoro::Task<> confirm() override;
    QCoro::Task<> loadWifi();

    bool loading() const;
    bool saving() const;
    WifiDraft draft() const;

    // The inputs and switches of a section (0 client, 1 access point).
    QLineEdit* ssidInput(int section) const { return m_sections[section].ssid; }
    QLineEdit* passwordInput(int section) const { return m_sections[section].password; }
    KitSwitch* sectionSwitch(int section) const { return m_sections[section].enabled; }
    QToolButton* eyeButton(int section) const { return m_sections[section].eye; }
    KitSwitch* masterSwitch() const { return m_master; }

private:
    struct Section {
        QLabel* title = nullptr;
        KitSwitch* enabled = nullptr;
        QLabel* captions[3] {};
        QLabel* values[3] {};
        QLineEdit* ssid = nullptr;
        QLineEdit* password = nullptr;
        QLabel* ssidLabel = nullptr;
        QLabel* passwordLabel = nullptr;
        QToolButton* eye = nullptr;
        bool shown = false;
    };

    QWidget* buildSection(int index);
    void apply();
    void render();
    void retranslate();
    QString sectionTitle(int index) const;

    DeviceScope m_scope;
    WifiSettingsController* m_controller;
    QStackedWidget* m_stack;
    QLabel* m_loadingText;
    QLabel* m_masterLabel;
    KitSwitch* m_master;
    Section m_sections[2];
    QLabel* m_savingText;
};

// Opens the panel in a centred popup titled "Wi-Fi Config".
void openSettingWifi(QWidget* anchor, const DeviceScope& scope);
