#pragma once

#include "app/async/async_action.h"
#include "app/device_page/device_home_config.h"
#include "device/j3_wy_api_client.h"
#include "model/cruise_path.h"
#include "model/fallback_for_ref.h"
#include "ui/targets/logic/cruise_path_actions.h"
#include "ui/targets/logic/cruise_values.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

// What the cruise path popup takes from the page that opens it.
struct CruisePathInputs {
    SpeedText speedText; // the page's speed field
    QList<int> motorIds; // the model's motors
    CruiseTimings timings {};
};

// The cruise path popup's flows without widgets: the list of the device's cruise paths,
// its reload, and the changes to it (create, add a point or a fallback path, switch,
// reorder, delete) and the move to a stored point. Outcomes the user is told of come as
// notice(). A flow runs in the call scope current when it starts (the popup's, for
// what its controls start); once the controller is gone a flow touches nothing of it.
class CruisePathController : public QObject {
    Q_OBJECT
public:
    CruisePathController(DeviceScope scope, CruisePathInputs inputs, QObject* parent = nullptr);

    const QList<CruisePath>& paths() const { return m_paths; }
    bool loading() const { return m_load.busy(); }
    const CruisePathInputs& inputs() const { return m_inputs; }

    // Reads the paths again (nothing while a read runs); a failed read keeps the list.
    QCoro::Task<> load();
    QCoro::Task<> createPath();
    QCoro::Task<> addPoint(std::int64_t pathId);
    QCoro::Task<> addFallbackPath(FallbackForRef reference);
    // Switches a path on or off; a refusal or failure reloads the list.
    QCoro::Task<> switchPath(std::int64_t pathId, bool enabled);
    // Swaps path `a` with its neighbour `b` of the same group; `primaryPathId` names the
    // group of fallback paths, none for the primary paths.
    QCoro::Task<> swapPathOrder(std::int64_t a, std::int64_t b, std::optional<std::int64_t> primaryPathId);
    // Removes a path (a primary one after its fallback paths) or one point of a path.
    QCoro::Task<> deletePath(std::int64_t pathId);
    QCoro::Task<> deletePoint(std::int64_t pathId, std::int64_t pointId);
    // Moves the motors to a stored point; a picture follows, also after the popup closed.
    QCoro::Task<> moveToPoint(CruisePoint point);

signals:
    // paths() or loading() changed.
    void changed();
    // An outcome to show: a success when `ok`, else a failure.
    void notice(const QString& text, bool ok);

private:
    QCoro::Task<> add(std::optional<std::int64_t> pointOf, std::optional<FallbackForRef> fallbackFor,
        CruisePathActions::Outcome outcome, AsyncAction* action);
    QCoro::Task<> sendOrder(QList<SetCruisePathConfigItem> items);

    DeviceScope m_scope;
    CruisePathInputs m_inputs;
    J3WyApiClient m_api;
    QList<CruisePath> m_paths;
    CruisePathActions m_actions;
    AsyncAction m_load;
    AsyncAction m_create;
    AsyncAction m_addPoint;
    AsyncAction m_addFallback;
    AsyncAction m_switch;
    AsyncAction m_swap;
    AsyncAction m_move;
};
