#pragma once

#include "app/async/async_action.h"
#include "app/device_page/device_home_config.h"
#include "ui/targets/logic/cruise_values.h"
#include "ui/targets/logic/motor_target_rules.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

// The cruise point selector's device calls without widgets: the first read of the
// device's paths, the refresh that finds the stored point nearest to the motors' present
// angles, and the move to a chosen point. Failures of the reads go to the console, not to
// the log. A call runs in the call scope current when it starts (the selector's); once
// the controller is gone, a reply changes nothing.
class CruisePointSelectorController : public QObject {
    Q_OBJECT
public:
    explicit CruisePointSelectorController(DeviceScope scope, QObject* parent = nullptr);

    const QList<motortargets::KnownPoint>& points() const { return m_points; }
    // The known paths, also those without a point.
    const QList<std::int64_t>& paths() const { return m_paths; }
    bool loading() const { return m_loading; }

    // The paths of the targets and of the device (the targets' alone when the read
    // fails); nothing while a read runs.
    QCoro::Task<> loadPaths();
    // The paths and the angles of `motorIds`; then a picture and the nearest point.
    QCoro::Task<> refresh(QList<int> motorIds);
    // Moves `motorIds` to the stored angles of `choice` at `speed` (nothing for a point
    // without angles).
    QCoro::Task<> move(CruiseSelectionValue choice, double speed, QList<int> motorIds);

signals:
    // The known points, the paths or loading() changed.
    void changed();
    // The refresh found the stored point nearest to the motors.
    void nearestFound(CruiseSelectionValue choice);
    // A move ended, with its success.
    void moved(bool ok);
    // A text to show; a failure when `failure`.
    void notice(const QString& text, bool failure);

private:
    DeviceScope m_scope;
    QList<motortargets::KnownPoint> m_points;
    QList<std::int64_t> m_paths;
    bool m_loading = false;
    AsyncAction m_load;
    AsyncAction m_refresh;
    AsyncAction m_move;
};
