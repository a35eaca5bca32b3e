#pragma once

#include "app/async/async_action.h"
#include "app/device_page/device_home_config.h"
#include "model/target.h"
#include "ui/targets/logic/cruise_values.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// The J3 batch test's device calls without widgets: "wyTest" of the ticked targets on
// camera 0, at once or after a move of the model's motors to the chosen cruise point.
// Once the move starts the dialog closes (closeWanted()); the move and the test after it
// belong to the device page and touch nothing of the controller, so they run on when it
// is gone, and a refused move is told through `moveFailed`.
class MotorBatchTestController : public QObject {
    Q_OBJECT
public:
    MotorBatchTestController(DeviceScope scope, QList<int> motorIds, CruiseTimings timings,
        std::function<void()> moveFailed, QObject* parent = nullptr);

    // Tests the listed targets in `selection` (a transition target with its transition
    // ROI at `point`); the dialog closes once the device took it.
    QCoro::Task<> testDirectly(QList<Target> listed, QStringList selection, std::optional<std::int64_t> point);
    // Reads the stored angles of the chosen point, moves there, waits and tests.
    QCoro::Task<> testAfterMoving(QList<Target> listed, QStringList selection, CruiseSelectionValue filters);

signals:
    // The dialog closes: the test went out, or the move to the point starts.
    void closeWanted();
    // The device refused the test.
    void testFailed();
    // The chosen point has no stored angles.
    void pointNotInitialized();

private:
    DeviceScope m_scope;
    QList<int> m_motorIds;
    CruiseTimings m_timings;
    std::function<void()> m_moveFailed;
    AsyncAction m_test;
    AsyncAction m_paths;
};
