#pragma once

#include "app/device_page/device_home_config.h"
#include "core/async/call_scope.h"
#include "kit/kit_dialog.h"
#include "ui/targets/logic/ptz_tab_controller.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class QLineEdit;
class QPushButton;
class QTimer;

// The waits of the motorised target pages. Tests shorten them or drive the angle cycle
// by hand (`PtzTab::angleCycleTurn`).
struct MotorPageDelays {
    // The motor angles are read this often while "PTZ Control" is the current tab.
    std::chrono::milliseconds angleCycle {3000};
    // A picture of camera 0 and an angle read this long after a direction-pad tap.
    std::chrono::milliseconds afterDirection {1500};
    // The follow-up of a cruise move that did not succeed (J4 "Move") and the picture
    // after a move of the cruise point selector.
    std::chrono::milliseconds afterCruiseMove {3000};
    // The picture after a calibration test.
    std::chrono::milliseconds afterCalibrationTest {200};
    // The pictures after a settings panel saved.
    std::chrono::milliseconds afterSettings {1500};
    // The list's scroll to its end after "Add".
    std::chrono::milliseconds scroll {300};
    // The target list view model's initialisation check and picture delay.
    std::chrono::milliseconds initCheck {15000};
    std::chrono::milliseconds pictures {1500};
};

// The "PTZ Control" tab of the motorised target pages: the reference 0 point and motor
// restart, the speed and step inputs, the angle read-outs and the direction pad with its
// "Zero Point" centre. It owns the page's one motor-angle cycle: a periodic timer started
// with the tab that reads the angles only while the tab is the page's current tab; the
// actions ask for one read at once when they end (none while one is in flight).
//
// The speed input is the page's: the cruise views and the J4 "Move" read it here.
class PtzTab : public QWidget {
    Q_OBJECT
public:
    enum class Family { j3, j4 };

    PtzTab(Family family, DeviceScope scope, MotorPageDelays delays, QWidget* parent = nullptr);
    ~PtzTab() override;

    // Whether "PTZ Control" is the page's current tab (the cycle reads only then).
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }

    QString speedText() const;
    QString stepText() const;
    QString verticalText() const;
    QString horizontalText() const;
    void setSpeedText(const QString& text);
    void setStepText(const QString& text);

    // The motors of the device's model ("J3" or "J4" while the attributes are not loaded).
    QList<int> availableMotors() const;

    // One read of the angles unless one is in flight or the tab is not current; it starts
    // no cycle of its own.
    void updateMotorAngle();
    // One turn of the angle cycle (what its timer runs).
    void angleCycleTurn() { updateMotorAngle(); }
    bool angleReadBusy() const { return m_controller.angleReadBusy(); }
    bool restartBusy() const { return m_controller.restartBusy(); }

    // The buttons' actions.
    void onDirectionPressed(const QString& direction); // "up", "down", "left", "right"
    void onCenterPressed();
    void onSetPoint0Tap();
    void onRestartTap();
    // The J3 confirmation of the reference 0 point, while it is open.
    KitDialog* zeroPointDialog() const { return m_zeroDialog; }

    // Writes the angles of a reply (two decimals; absent ones are logged and kept).
    void showAngles(std::optional<double> vertical, std::optional<double> horizontal);

private:
    void retranslate();
    void setReadOut(int motorId, const QString& text);
    void sendZeroPoint(QList<int> motorIds);

    Family m_family;
    DeviceScope m_scope;
    MotorPageDelays m_delays;
    bool m_current = false;
    QTimer* m_cycle = nullptr;
    QLineEdit* m_speed = nullptr;
    QLineEdit* m_step = nullptr;
    QLineEdit* m_vertical = nullptr;
    QLineEdit* m_horizontal = nullptr;
    QPointer<KitDialog> m_zeroDialog;
    std::function<void()> m_retranslate;
    PtzTabController m_controller;
    // The tab's calls: they end with it.
    CallScope m_calls;
};
