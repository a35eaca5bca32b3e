#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/device_settings/settings_widgets.h"

#include <QStringList>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class KitButton;
class TimeSettingsController;

// The "Time & Region" panel: the device's clock and offset with a refresh, its time zone
// among those it offers, its NTP server, and a sync of its clock to the computer's. One
// device call runs at a time; every action is refused while one runs.
class SettingTime : public SettingsPanel {
    Q_OBJECT
public:
    explicit SettingTime(DeviceScope scope, QWidget* parent = nullptr);

    bool busy() const;
    const std::optional<QString>& deviceTime() const;
    const std::optional<QString>& offset() const;
    const std::optional<QString>& currentZone() const;
    const QStringList& zones() const;

    QCoro::Task<> loadInitialData();
    QCoro::Task<> refreshTime();
    // Asks first; then sets the device clock to the computer's and reads it again.
    QCoro::Task<> syncLocalTime();
    QCoro::Task<> saveNtpServer();
    // A zone chosen in the list: asks first (nothing for the current zone).
    QCoro::Task<> onTimezoneSelected(QString zone);

    QLineEdit* ntpInput() const { return m_ntp; }
    QComboBox* zoneChoice() const { return m_zone; }

private:
    QCoro::Task<bool> ask(QString title, QString text);
    void resetZoneText();
    void render();
    void retranslate();

    DeviceScope m_scope;
    TimeSettingsController* m_controller;
    QLabel* m_timeLabel;
    QLabel* m_time;
    QToolButton* m_refresh;
    QLabel* m_offsetLabel;
    QLabel* m_offsetValue;
    QLabel* m_zoneLabel;
    QComboBox* m_zone;
    QLabel* m_ntpLabel;
    QLineEdit* m_ntp;
    KitButton* m_ntpSave;
    KitButton* m_sync;
};

// Opens the panel in a centred popup titled "Time & Region", without Confirm.
void openSettingTime(QWidget* anchor, const DeviceScope& scope);
