/*
 * Turns each change of the cruise paths into device calls and carries the result back to the view.
 * An addition first asks the device for the free ids, then sends the new path or point and returns
 * whether it was accepted, leaving the report to the caller. The removals work differently: they
 * copy the view, make their calls, run its afterRemoval hook and end in finish() themselves. An
 * object destroyed during a call is not read again, because the members are used only before the
 * first wait.
 */
#include "ui/targets/logic/cruise_path_actions.h"

#include "app/l10n/app_l10n.h"
#include "device/j3_wy_api_client.h"
#include "device/wy_api_client.h"
#include "model/wy_move_motor.h"
#include "ui/targets/logic/motor_target_rules.h"

#include <algorithm>
#include <stdexcept>
#include <string>

CruisePathActions::CruisePathActions(DeviceScope scope, View view)
    : m_scope(std::move(scope))
    , m_view(std::move(view))
{
}

QCoro::Task<QList<CruisePath>> CruisePathActions::paths() const
{
    // The client lives in the coroutine's frame, so it outlasts the wait even when this object
    // does not.
    J3WyApiClient api(m_scope.settings().apiClient());
    QCoro::Task<GetCruisePathsResponse> read = api.getCruisePaths();
    const GetCruisePathsResponse reply = co_await std::move(read);
    co_return reply.data;
}

QCoro::Task<bool> CruisePathActions::addPath(std::optional<FallbackForRef> fallbackFor) const
{
    J3WyApiClient api(m_scope.settings().apiClient());
    QCoro::Task<GetAvailableCruisePathOptionsResponse> read = api.getAvailableCruisePathOptions();
    const GetAvailableCruisePathOptionsResponse options = co_await std::move(read);
    SetTargetCruisePath request;
    request.cruisingPath = options.data.nextPathId;
    request.cruisingPoint = 0;
    request.fallbackFor = fallbackFor;
    QCoro::Task<std::optional<ApiError>> set = api.setTargetCruisePath(request);
    const std::optional<ApiError> error = co_await std::move(set);
    // The reply carries an error or nothing, so an empty one means the path was accepted.
    co_return !error;
}

QCoro::Task<bool> CruisePathActions::addPoint(std::int64_t pathId) const
{
    J3WyApiClient api(m_scope.settings().apiClient());
    QCoro::Task<GetAvailableCruisePathOptionsResponse> read = api.getAvailableCruisePathOptions();
    const GetAvailableCruisePathOptionsResponse options = co_await std::move(read);
    const auto path = std::find_if(options.data.paths.begin(), options.data.paths.end(),
        [pathId](const AvailableCruisePath& p) { return p.id == pathId; });
    // Raised rather than returned as false, which stands for a refusal by the device.
    if (path == options.data.paths.end())
        throw std::runtime_error("no options for path " + std::to_string(pathId));
    SetTargetCruisePath request;
    request.cruisingPath = pathId;
    request.cruisingPoint = path->nextPointId;
    QCoro::Task<std::optional<ApiError>> set = api.setTargetCruisePath(request);
    const std::optional<ApiError> error = co_await std::move(set);
    co_return !error;
}

QCoro::Task<> CruisePathActions::removePaths(QList<std::int64_t> order, std::int64_t pathId, Outcome outcome) const
{
    // Copied before the first wait, since m_view may be gone when the removals end.
    const View view = m_view;
    J3WyApiClient api(m_scope.settings().apiClient());
    bool removed = false;
    for (std::int64_t id : order) {
        QCoro::Task<bool> remove = api.removeTargetCruisePath(RemoveTargetCruisePath {id, std::nullopt, std::nullopt});
        const bool ok = co_await std::move(remove);
        if (!ok)
            break;
        // With order 5, 6, 2 and pathId 2, a refusal at 6 leaves 5 deleted and this flag false, so
        // a failure is reported and the reload shows what remains.
        if (id == pathId)
            removed = true;
    }
    if (view.afterRemoval)
        view.afterRemoval();
    finish(view, removed, outcome);
}

QCoro::Task<> CruisePathActions::removePoint(std::int64_t pathId, std::int64_t pointId, Outcome outcome) const
{
    const View view = m_view;
    J3WyApiClient api(m_scope.settings().apiClient());
    QCoro::Task<bool> remove = api.removeTargetCruisePath(RemoveTargetCruisePath {pathId, pointId, std::nullopt});
    const bool ok = co_await std::move(remove);
    if (view.afterRemoval)
        view.afterRemoval();
    finish(view, ok, outcome);
}

QCoro::Task<bool> CruisePathActions::moveMotors(CruisePoint point, SpeedText speedText, QList<int> motors) const
{
    // The speed is read once, before any wait, so both motors get the same value even if the field
    // is edited meanwhile.
    const double speed = motortargets::moveSpeed(speedText ? speedText() : QString());
    J3WyApiClient api(m_scope.settings().apiClient());
    // A motor that is not asked for counts as moved. Motor 2 is still sent its move when motor 1
    // refuses, and the result is then false.
    bool motor1 = true;
    bool motor2 = true;
    if (motors.contains(1)) {
        QCoro::Task<bool> move = api.wyMoveMotor(WyMoveMotor {1, point.yAngle, speed});
        motor1 = co_await std::move(move);
    }
    if (motors.contains(2)) {
        QCoro::Task<bool> move = api.wyMoveMotor(WyMoveMotor {2, point.xAngle, speed});
        motor2 = co_await std::move(move);
    }
    co_return motor1&& motor2;
}

void CruisePathActions::finish(const View& view, bool ok, Outcome outcome)
{
    // A view that is gone gets neither report nor reload. For a living one report must be set,
    // while reload may be empty.
    if (!view.guard)
        return;
    const AppL10n& t = AppL10n::current();
    view.report(ok ? (t.*outcome.succeeded)() : (t.*outcome.failed)(), ok);
    if (view.reload)
        view.reload();
}
