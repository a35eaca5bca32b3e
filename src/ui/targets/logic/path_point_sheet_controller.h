#pragma once

#include "app/async/async_action.h"
#include "app/device_page/device_home_config.h"
#include "model/cruise_path.h"
#include "ui/targets/logic/cruise_path_actions.h"
#include "ui/targets/logic/cruise_values.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

// What the path and point sheet takes from the page that opens it.
struct PathPointInputs {
    SpeedText speedText; // the PTZ tab's speed field
    // The page's on-demand motor-angle read (after a failed move).
    std::function<void()> updateMotorAngle;
    // After each removal, also when the sheet has closed meanwhile (the page's cruise
    // filter card fetches the paths again). The page guards its own lifetime.
    std::function<void()> afterRemoval;
    CruiseTimings timings {};
};

// The path and point sheet's flows without widgets: the device's cruise paths by id
// with their points by id (only the answer to the latest fetch counts), removing a path
// or a point, and moving both motors to a point. Outcomes the user is told of come as
// notice(). A flow runs in the call scope current when it starts (the sheet's); once
// the controller is gone a flow touches nothing of it.
class PathPointSheetController : public QObject {
    Q_OBJECT
public:
    enum class View { loading, failed, empty, list };

    PathPointSheetController(DeviceScope scope, PathPointInputs inputs, QObject* parent = nullptr);

    View view() const { return m_view; }
    // The paths of the latest answer, sorted by id, their points by id.
    const QList<CruisePath>& paths() const { return m_paths; }

    QCoro::Task<> fetch();
    QCoro::Task<> deletePath(std::int64_t pathId);
    QCoro::Task<> deletePoint(std::int64_t pathId, std::int64_t pointId);
    // A refused move is followed, also after the sheet closed, by an angle read and a
    // picture of the device page.
    QCoro::Task<> moveToPoint(CruisePoint point);

signals:
    // view() or paths() changed.
    void changed();
    // An outcome to show: a success when `ok`, else a failure.
    void notice(const QString& text, bool ok);

private:
    DeviceScope m_scope;
    PathPointInputs m_inputs;
    View m_view = View::loading;
    QList<CruisePath> m_paths;
    quint64 m_generation = 0;
    CruisePathActions m_actions;
    AsyncAction m_fetch;
    AsyncAction m_move;
};
