#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/device_settings/logic/ota_controller.h"

#include <QWidget>

class KitButton;
class KitDialog;
class QLabel;
class QProgressBar;
class QStackedWidget;

// The firmware update page's body: the device's current firmware version, the firmware
// picker with "Start Update", the availability line, and the live update state with its
// bar; after "UPDATED" it asks once whether to restart the device now.
class OtaUpdatePage : public QWidget {
    Q_OBJECT
public:
    OtaUpdatePage(
        DeviceScope scope, std::chrono::milliseconds resetPause = std::chrono::seconds(2), QWidget* parent = nullptr);

    OtaController& controller() const { return *m_controller; }
    // The page title: the device name and " - OTA Upgrade", or "OTA Upgrade".
    QString title() const;

    void showFirmwarePicker();
    KitDialog* confirmUpdate();

    KitButton* startButton() const { return m_start; }
    QWidget* firmwareField() const { return m_field; }
    QLabel* availabilityLine() const { return m_unavailable; }
    QLabel* statusLine() const { return m_status; }
    QProgressBar* progressBar() const { return m_bar; }
    // The bar's share as text ("30%"), beside the bar: the thin bar has no room for it.
    QLabel* progressText() const { return m_percent; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void onNotice(OtaController::Notice notice, OtaController::NoticeKind kind, const QString& detail);
    void askRestart();
    QString stateLabel() const;

    DeviceScope m_scope;
    OtaController* m_controller;
    QStackedWidget* m_stack;
    QLabel* m_version;
    QLabel* m_heading;
    QWidget* m_field;
    QLabel* m_fieldText;
    QLabel* m_fieldArrow;
    KitButton* m_start;
    QLabel* m_unavailable;
    QLabel* m_status;
    QProgressBar* m_bar;
    QLabel* m_percent;
    QLabel* m_hint;
};

// The full page (the device app bar over the body), as the device page opens it.
QWidget* createOtaUpdateSubPage(const DeviceScope& scope);
