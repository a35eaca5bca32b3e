#pragma once

#include "app/async/async_action.h"
#include "app/device_page/device_home_config.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>

// The waits of the calibration start: the idle polls, the picture after a start and how
// long the progress bar shows.
struct FactoryTabWaits {
    std::chrono::milliseconds idlePoll {1500};
    std::chrono::milliseconds picture {1500};
    std::chrono::milliseconds progress {3000};
};

// The factory calibration tab's flows without widgets: entering calibration mode once
// the device names a model that allows it, and the calibration start (a running test
// stopped on every camera, the device waited for until idle, the typed distance and
// focal length checked, the start sent and the picture read after it). A flow runs in
// the call scope current when it starts (the tab's); the picture belongs to the device
// page and follows also when the tab has closed.
class FactoryTabController : public QObject {
    Q_OBJECT
public:
    explicit FactoryTabController(DeviceScope scope, QObject* parent = nullptr);

    // Asks the device for its model and enters calibration mode when it allows it.
    QCoro::Task<> enterMode();
    // Stops a running test and waits for the device to be idle; then readyToStart() or,
    // when it stays busy, deviceBusy().
    QCoro::Task<> prepareStart(FactoryTabWaits waits);
    // Checks the typed values and sends the start.
    QCoro::Task<> finishStart(QString distanceText, QString focalLengthText, FactoryTabWaits waits);

signals:
    // The device's model allows no calibration.
    void modelRequired();
    void stopTestFailed();
    // The start could not be prepared, for this reason.
    void startFailed(const QString& reason);
    // The device is idle, or stayed busy: the tab starts, or asks first.
    void readyToStart();
    void deviceBusy();
    // The typed distance or focal length is out of range: nothing was sent.
    void distanceRejected();
    void focalLengthRejected();
    // The start was sent.
    void started();

private:
    DeviceScope m_scope;
    AsyncAction m_mode;
    AsyncAction m_prepare;
};
