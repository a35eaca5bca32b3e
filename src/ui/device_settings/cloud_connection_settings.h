#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/device_settings/logic/cloud_settings_controller.h"

#include <QDialog>
#include <QMap>
#include <QWidget>

#include <chrono>

class CloudSlotEditor;
class KitButton;
class KitSwitch;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QVBoxLayout;

// The cloud uplink page: a card per shown slot with its switch, its connection badge
// (enabled slots only) and its editor, the save state in the header and "Save" below.
class CloudConnectionSettings : public QWidget {
    Q_OBJECT
public:
    CloudConnectionSettings(WyApiClient& api, bool advancedMode,
        std::chrono::milliseconds pollInterval = std::chrono::seconds(10), QWidget* parent = nullptr);

    CloudSettingsController& controller() const { return *m_controller; }
    KitButton* saveButton() const { return m_save; }
    QLabel* saveStatus() const { return m_statusText; }
    // The card parts of a slot (nullptr for a slot not shown).
    KitSwitch* slotSwitch(int slot) const;
    QLabel* slotBadge(int slot) const;
    CloudSlotEditor* slotEditor(int slot) const;

private:
    struct Card {
        QWidget* card = nullptr;
        QWidget* header = nullptr;
        QLabel* icon = nullptr;
        QLabel* title = nullptr;
        KitSwitch* enabled = nullptr;
        QWidget* badgeRow = nullptr;
        QLabel* badgeIcon = nullptr;
        QLabel* badge = nullptr;
        QVBoxLayout* body = nullptr;
        CloudSlotEditor* editor = nullptr;
    };

    void buildCard(int slot, QVBoxLayout* column);
    void render();

    CloudSettingsController* m_controller;
    QStackedWidget* m_stack;
    QProgressBar* m_spinner;
    QLabel* m_title;
    QLabel* m_statusIcon;
    QLabel* m_statusText;
    KitButton* m_save;
    QMap<int, Card> m_cards;
};

// The popup that holds the page: centred over a dimmed window, 90 % of the window wide
// but at most 450, 88 % of its height, with a close control.
class CloudConnectionPopup : public QDialog {
    Q_OBJECT
public:
    CloudConnectionPopup(
        WyApiClient& api, bool advancedMode, std::chrono::milliseconds pollInterval, QWidget* parent = nullptr);
    CloudConnectionSettings* page() const { return m_page; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CloudConnectionSettings* m_page;
};

// Without a local link to the device only the toast "Connect to the device Wi-Fi before
// modifying cloud platform settings"; otherwise the popup. Returns the popup, or
// nullptr.
CloudConnectionPopup* showCloudConnectionSettings(QWidget* anchor, const DeviceScope& scope, bool advancedMode);
