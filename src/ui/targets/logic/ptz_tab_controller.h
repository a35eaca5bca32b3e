#pragma once

#include "app/async/async_action.h"
#include "app/device_page/device_home_config.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// The PTZ tab's motor calls without widgets: the angle read, a direction step, the
// return to the reference 0 point, setting the 0 point and the motor restart. Outcomes
// the user is told of come as notice(). A call runs in the call scope current when it
// starts (the tab's); what belongs to the device page (the picture after a move) runs
// on when the tab has closed, and nothing of the controller is touched then.
class PtzTabController : public QObject {
    Q_OBJECT
public:
    // `afterDirection`: how long after a direction step the picture and angles are read.
    PtzTabController(DeviceScope scope, std::chrono::milliseconds afterDirection, QObject* parent = nullptr);

    bool angleReadBusy() const { return m_angles.busy(); }
    bool restartBusy() const { return m_restart.busy(); }

    // One read of the angles (nothing while one runs).
    QCoro::Task<> readAngles();
    // Moves `motorId` by `delta` from the angle shown (`shown`, as typed in its field).
    QCoro::Task<> direction(int motorId, QString shown, double delta, double speed);
    // Moves `motors` back to 0; `resetEach` shows each motor's 0 as it goes, else both at
    // the end.
    QCoro::Task<> center(QList<int> motors, double speed, bool resetEach);
    QCoro::Task<> zeroPoint(QList<int> motorIds);
    // Restarts the motors (nothing while a restart runs).
    QCoro::Task<> restart();

signals:
    // The angles a read answered (an absent one stays as shown).
    void anglesRead(std::optional<double> vertical, std::optional<double> horizontal);
    // What a motor's read-out shows now.
    void readOut(int motorId, const QString& text);
    // A text to show; a failure when `failure`.
    void notice(const QString& text, bool failure);
    // The tab reads the angles again (when it is the current tab).
    void angleReadWanted();

private:
    DeviceScope m_scope;
    std::chrono::milliseconds m_afterDirection;
    AsyncAction m_angles;
    AsyncAction m_move;
    AsyncAction m_zero;
    AsyncAction m_restart;
};
