/*
 * Sends a test of the ticked targets, either directly or after moving the motors to a stored
 * cruise point. Both ways end in sendTest, which throws when the device refuses: in testDirectly
 * the AsyncAction's error callback turns that into testFailed, while moveThenTest catches it and
 * writes to the log, as the dialog has been told to close by then. testAfterMoving reads the point
 * first and copies what it needs from the controller before it emits closeWanted.
 */
#include "ui/targets/logic/motor_batch_test_controller.h"

#include "core/async/waits.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/device_call_error.h"
#include "device/j3_wy_api_client.h"
#include "device/wy_api_client.h"
#include "model/wy_test_params.h"
#include "state/target_bloc.h"

#include <QPointer>

#include <exception>

namespace {

// "wyTest" of the listed targets in the selection on camera 0; a transition target is
// tested with its transition ROI, and left out without one. A refusal throws.
QCoro::Task<> sendTest(WyApiClient* api, QList<Target> listed, QStringList selection, std::optional<std::int64_t> point)
{
    WyTestCameraTarget camera;
    camera.cameraId = 0;
    for (const Target& t : listed) {
        // The request follows the order of the listed targets; a selected id that is not listed is
        // ignored.
        if (!selection.contains(t.targetId))
            continue;
        std::optional<ROI> roi = t.roi;
        // A target counts as a transition target when its own cruising point differs from the
        // given one. With point 5, a target at 5 keeps its roi, while one at 7 or without a
        // cruising point takes traRoi. Without a given point each target uses roi.
        if (point && t.cruisingPoint != point)
            roi = t.traRoi;
        if (!roi) {
            debugLog(QStringLiteral("调试转接点失败，id:") + t.targetId + QStringLiteral(",t:") + t.toString());
            // One target without a region does not stop the test; the others still go out.
            continue;
        }
        camera.targets.append(WyTestTarget {t.targetId, *roi});
    }
    WyTestParams params;
    params.cameraTargets = {camera};
    QCoro::Task<DeviceHttpResponse> call = api->wyTest(params);
    const DeviceHttpResponse reply = co_await std::move(call);
    // The refusal is thrown so that both callers handle it on the same path as a failed call.
    if (auto refusal = DeviceRefusalError::check(reply))
        throw *refusal;
}

// Each call holds its own motor client in its frame, so that it outlives the call.
QCoro::Task<GetCruisePathsResponse> readCruisePaths(WyApiClient* api)
{
    J3WyApiClient j3(*api);
    QCoro::Task<GetCruisePathsResponse> call = j3.getCruisePaths();
    co_return co_await std::move(call);
}

// Looks up the point by path id and point id. Nothing is found when either filter is unset, and
// the last match wins should ids repeat. The result is a copy, so it does not depend on the reply.
std::optional<CruisePoint> chosenPoint(const GetCruisePathsResponse& reply, const CruiseSelectionValue& filters)
{
    std::optional<CruisePoint> point;
    for (const CruisePath& p : reply.data)
        if (filters.path && p.id == *filters.path)
            for (const CruisePoint& c : p.cruisePoints)
                if (filters.point && c.id == *filters.point)
                    point = c;
    return point;
}

// The move to `point` at speed 20 and, after the wait, the test; the device page's
// work, with copies only.
QCoro::Task<> moveThenTest(DeviceScope scope, QList<int> motorIds, CruisePoint point, QList<Target> listed,
    QStringList selection, std::optional<std::int64_t> pointId, std::chrono::milliseconds wait,
    std::function<void()> moveFailed)
{
    WyApiClient* api = &scope.settings().apiClient();
    J3WyApiClient j3(*api);
    // A motor that is not in motorIds keeps its true flag and cannot block the test.
    bool motor1 = true;
    bool motor2 = true;
    if (motorIds.contains(1)) {
        // Motor 1 takes the point's yAngle and motor 2 its xAngle; swapping them would drive the
        // head to another position.
        QCoro::Task<bool> move = j3.wyMoveMotor(WyMoveMotor {1, point.yAngle, 20});
        motor1 = co_await std::move(move);
    }
    if (motorIds.contains(2)) {
        QCoro::Task<bool> move = j3.wyMoveMotor(WyMoveMotor {2, point.xAngle, 20});
        motor2 = co_await std::move(move);
    }
    // One refused motor is enough to drop the test. Motor 2 has still been asked to move when
    // motor 1 answered false.
    if (!motor1 || !motor2) {
        if (moveFailed)
            moveFailed();
        co_return;
    }
    QCoro::Task<> pause = sleepAtLeast(int(wait.count()));
    co_await std::move(pause);
    // The test belongs to the device page: none after it closed.
    if (!scope.targets || scope.targets->isClosed())
        co_return;
    // The controller may be gone by now, so a failed test is only logged and no signal is emitted.
    try {
        QCoro::Task<> test = sendTest(api, listed, selection, pointId);
        co_await std::move(test);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("调试标靶失败: ") + exceptionText(e));
    }
}

} // namespace

MotorBatchTestController::MotorBatchTestController(
    DeviceScope scope, QList<int> motorIds, CruiseTimings timings, std::function<void()> moveFailed, QObject* parent)
    : QObject(parent)
    , m_scope(std::move(scope))
    , m_motorIds(std::move(motorIds))
    , m_timings(timings)
    , m_moveFailed(std::move(moveFailed))
    , m_test(AsyncAction::deviceText(), QStringLiteral("调试标靶失败: "))
    , m_paths(AsyncAction::deviceText(), QStringLiteral("getCruisePaths-error: "))
{
    // Each answer of the question runs on its own.
    m_test.allowOverlap();
    m_paths.allowOverlap();
}

QCoro::Task<> MotorBatchTestController::testDirectly(
    QList<Target> listed, QStringList selection, std::optional<std::int64_t> point)
{
    WyApiClient* api = &m_scope.settings().apiClient();
    // The success callback gets its own copies of the scope and the delay, taken before the
    // request starts.
    const DeviceScope scope = m_scope;
    const std::chrono::milliseconds pictureAfter = m_timings.pictureAfterTest;
    QCoro::Task<bool> testing
        = m_test.run([api, listed, selection, point] { return sendTest(api, listed, selection, point); },
            [this, scope, pictureAfter] {
                // The picture is scheduled before closeWanted, because a slot of that signal may
                // destroy the controller.
                cruisePictureLater(scope, 0, pictureAfter);
                emit closeWanted();
            },
            [this](const QString&) { emit testFailed(); });
    co_await std::move(testing);
}

QCoro::Task<> MotorBatchTestController::testAfterMoving(
    QList<Target> listed, QStringList selection, CruiseSelectionValue filters)
{
    QPointer<MotorBatchTestController> self(this);
    WyApiClient* api = &m_scope.settings().apiClient();
    std::optional<CruisePoint> point;
    // The callback fills a local of this frame, which stays alive while it awaits the read.
    QCoro::Task<bool> reading = m_paths.run<GetCruisePathsResponse>([api] { return readCruisePaths(api); },
        [&point, filters](GetCruisePathsResponse reply) { point = chosenPoint(reply, filters); });
    const bool read = co_await std::move(reading);
    // A failed read ends here without a signal from this method; pointNotInitialized is kept for a
    // reply that lacks the point.
    if (!read || !self)
        co_return;
    if (!point) {
        emit pointNotInitialized();
        co_return;
    }
    // The dialog closes here; from now on only copies.
    const DeviceScope scope = m_scope;
    // These copies must be taken before closeWanted: the members may no longer exist once its
    // slots have run.
    const QList<int> motorIds = m_motorIds;
    const std::chrono::milliseconds wait = m_timings.testAfterMove;
    const std::function<void()> moveFailed = m_moveFailed;
    emit closeWanted();
    // filters.point travels along with the angles because sendTest needs the id to choose between
    // roi and traRoi.
    QCoro::Task<> after = moveThenTest(scope, motorIds, *point, listed, selection, filters.point, wait, moveFailed);
    co_await std::move(after);
}
