/*
 * Turns three requests into motor calls and keeps the replies in one shared pair of lists, points
 * and paths. loadPaths and refresh both replace that pair, and move takes its angles from it, so a
 * move before the lists are filled sends nothing. The coroutines in the anonymous namespace do the
 * device calls and touch no controller state; the callbacks handed to the AsyncActions update the
 * lists and emit the signals.
 */
#include "ui/targets/logic/cruise_point_selector_controller.h"

#include "app/l10n/app_l10n.h"
#include "device/j3_wy_api_client.h"
#include "device/wy_api_client.h"
#include "model/get_motor_angle_response.h"
#include "model/wy_move_motor.h"
#include "state/fill_lights.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"

#include <QPointer>

#include <cstdio>

namespace {

// The selector's errors go to the console, not to the log.
void printError(const QString& prefix, const QString& text)
{
    std::fprintf(stderr, "%s\n", (prefix + text).toUtf8().constData());
}

QList<Target> targetsOf(const DeviceScope& scope)
{
    // Without a target bloc the list is empty, so callers need no null check of their own.
    return scope.targets ? scope.targets->state().targets : QList<Target> {};
}

std::int64_t selectedCamera(const DeviceScope& scope)
{
    // Camera 0 stands in when there is no attribute state, and refresh then asks for a picture of
    // camera 0.
    return scope.attributes ? scope.attributes->state().selectedCameraId : 0;
}

// Each call holds its own motor client in its frame, so that it outlives the call.
QCoro::Task<GetCruisePathsResponse> readCruisePaths(WyApiClient* api)
{
    J3WyApiClient j3(*api);
    QCoro::Task<GetCruisePathsResponse> call = j3.getCruisePaths();
    co_return co_await std::move(call);
}

struct PathsAndAngles {
    GetCruisePathsResponse paths;
    GetMotorAngleResponse angles;
};

// Both questions go out at once.
QCoro::Task<PathsAndAngles> readPathsAndAngles(WyApiClient* api)
{
    J3WyApiClient j3(*api);
    // A QCoro task starts running when it is called, so both requests are on their way before the
    // first co_await. Awaiting them in turn fixes only the order in which the replies are taken.
    QCoro::Task<GetCruisePathsResponse> pathsCall = j3.getCruisePaths();
    QCoro::Task<GetMotorAngleResponse> anglesCall = j3.getMotorAngle();
    PathsAndAngles both;
    both.paths = co_await std::move(pathsCall);
    both.angles = co_await std::move(anglesCall);
    co_return both;
}

// Motor 1 first; a refusal of it skips motor 2. True when each given motor moved.
QCoro::Task<bool> moveMotors(WyApiClient* api, QList<int> motors, motortargets::KnownPoint target, double speed)
{
    J3WyApiClient j3(*api);
    // Both flags start true, so a motor that is not in the list counts as moved; an empty list
    // returns true without a call.
    bool motor1 = true;
    bool motor2 = true;
    if (motors.contains(1)) {
        // The dereference relies on move(), which picks a target only when it has a motor 1 angle.
        QCoro::Task<bool> move = j3.wyMoveMotor(WyMoveMotor {1, *target.motor1Angle, speed});
        motor1 = co_await std::move(move);
    }
    if (motors.contains(2)) {
        // A target may reach this line with a motor 1 angle alone; motor 2 is then sent to 0.
        QCoro::Task<bool> move = j3.wyMoveMotor(WyMoveMotor {2, target.motor2Angle.value_or(0), speed});
        motor2 = co_await std::move(move);
    }
    co_return motor1&& motor2;
}

} // namespace

CruisePointSelectorController::CruisePointSelectorController(DeviceScope scope, QObject* parent)
    : QObject(parent)
    , m_scope(std::move(scope))
    , m_load({})
    , m_refresh({})
    , m_move({})
{
    // A refresh and a move follow the taps.
    m_refresh.allowOverlap();
    // m_load gets no such permission: loadPaths turns away a second call through m_loading.
    m_move.allowOverlap();
}

QCoro::Task<> CruisePointSelectorController::loadPaths()
{
    if (m_loading)
        co_return;
    m_loading = true;
    emit changed();
    // The controller may be destroyed while the read is awaited, so the members are touched again
    // only after this pointer has been checked.
    QPointer<CruisePointSelectorController> self(this);
    const QList<Target> targets = targetsOf(m_scope);
    // The lists start from the targets alone. A failed read leaves them so, and the code after the
    // wait needs no separate failure path.
    QList<motortargets::KnownPoint> points = motortargets::knownPoints(targets, {});
    QList<std::int64_t> pathList = motortargets::knownPaths(targets, {});
    WyApiClient* api = &m_scope.settings().apiClient();
    // The reply callback writes to locals of this frame by reference; the frame stays alive
    // because it waits for the task below.
    QCoro::Task<bool> reading = m_load.run<GetCruisePathsResponse>([api] { return readCruisePaths(api); },
        [&points, &pathList, targets](GetCruisePathsResponse reply) {
            points = motortargets::knownPoints(targets, reply.data);
            pathList = motortargets::knownPaths(targets, reply.data);
        },
        [](const QString& text) { printError(QStringLiteral("CruisePointSelector._loadPaths error: "), text); });
    co_await std::move(reading);
    if (!self)
        co_return;
    // Both lists and the flag are set before the signal, so a slot reading them sees one
    // consistent state.
    m_points = points;
    m_paths = pathList;
    m_loading = false;
    emit changed();
}

QCoro::Task<> CruisePointSelectorController::refresh(QList<int> motorIds)
{
    const DeviceScope scope = m_scope;
    WyApiClient* api = &m_scope.settings().apiClient();
    QCoro::Task<bool> reading = m_refresh.run<PathsAndAngles>([api] { return readPathsAndAngles(api); },
        [this, scope, api, motorIds](PathsAndAngles both) {
            // The targets are read when the reply arrives, not when the refresh starts, so changes
            // made in between count.
            const QList<Target> targets = targetsOf(scope);
            const QList<motortargets::KnownPoint> points = motortargets::knownPoints(targets, both.paths.data);
            m_points = points;
            m_paths = motortargets::knownPaths(targets, both.paths.data);
            emit changed();
            // The angle of a motor outside motorIds is dropped. With motorIds {1} the search gets
            // no motor 2 angle, even if the device reported one.
            const std::optional<double> motor1 = motorIds.contains(1) ? both.angles.data.motorId1Angle : std::nullopt;
            const std::optional<double> motor2 = motorIds.contains(2) ? both.angles.data.motorId2Angle : std::nullopt;
            const motortargets::Nearest nearest = motortargets::nearestPoint(points, motor1, motor2);
            // The lists have already been renewed and announced here; missing angles only stop the
            // picture and the match.
            if (nearest.noAngles) {
                emit notice(QStringLiteral("无法获取当前电机角度，无法匹配最近点"), true);
                return;
            }
            // The picture is requested without waiting for it, and also when no nearest point was
            // found.
            getLatestPicture(selectedCamera(scope), api);
            if (nearest.point)
                emit nearestFound(CruiseSelectionValue {nearest.point->path, nearest.point->point});
        },
        [this](const QString& text) {
            printError(QStringLiteral("CruisePointSelector.refresh failed: "), text);
            emit notice(QStringLiteral("刷新失败，请稍后重试"), true);
        });
    co_await std::move(reading);
}

QCoro::Task<> CruisePointSelectorController::move(CruiseSelectionValue choice, double speed, QList<int> motorIds)
{
    std::optional<motortargets::KnownPoint> target;
    // The loop runs to the end, so the last of several matching entries wins. A choice lacking its
    // path or its point matches nothing.
    for (const motortargets::KnownPoint& k : std::as_const(m_points))
        if (choice.path && choice.point && k.path == *choice.path && k.point == *choice.point && k.motor1Angle)
            target = k;
    if (!target)
        co_return;
    WyApiClient* api = &m_scope.settings().apiClient();
    const motortargets::KnownPoint point = *target;
    // A move that fails outright shows nothing.
    QCoro::Task<bool> moving
        = m_move.run<bool>([api, motorIds, point, speed] { return moveMotors(api, motorIds, point, speed); },
            [this](bool ok) {
                const AppL10n& t = AppL10n::current();
                // The second argument marks a failure, hence the negation: a refused move gives
                // the failure text with true.
                emit notice(ok ? t.cruiseSelMoveSent() : t.cruiseSelMoveFailed(), !ok);
                emit moved(ok);
            });
    co_await std::move(moving);
}
