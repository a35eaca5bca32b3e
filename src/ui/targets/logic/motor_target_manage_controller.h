#pragma once

#include "app/async/async_action.h"
#include "app/device_page/device_home_config.h"
#include "model/cruise_path.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// The motorised target pages' cruise calls without widgets: the device's cruise paths
// for the filter card (only the answer to the latest fetch counts) and the move of both
// motors to a stored point. A call runs in the call scope current when it starts (the
// page's); the follow-up of a refused move belongs to the device page and runs on when
// the page has closed.
class MotorTargetManageController : public QObject {
    Q_OBJECT
public:
    explicit MotorTargetManageController(DeviceScope scope, QObject* parent = nullptr);

    // The paths of the latest fetch; none while a fetch runs or after it failed.
    const std::optional<QList<CruisePath>>& cruisePaths() const { return m_paths; }
    int fetches() const { return m_generation; }

    // Fetches the paths again (the older answer is dropped).
    QCoro::Task<> fetchCruisePaths();
    // Moves motor 1 and then motor 2 to the point's angles; a refusal is followed after
    // `followUp` by an angle read, a fetch of the paths and a picture.
    QCoro::Task<> moveToPoint(CruisePoint point, double speed, std::chrono::milliseconds followUp);

signals:
    // cruisePaths() changed.
    void cruisePathsChanged();
    // Both motors moved.
    void moved();
    // After a refused move: the page reads the angles and the paths again.
    void followUpWanted();

private:
    DeviceScope m_scope;
    std::optional<QList<CruisePath>> m_paths;
    int m_generation = 0;
    AsyncAction m_fetch;
    AsyncAction m_move;
};
