#include "ui/targets/logic/motor_target_manage_controller.h"

#include "device/j3_wy_api_client.h"
#include "device/wy_api_client.h"
#include "model/wy_move_motor.h"
#include "state/fill_lights.h"
#include "state/target_bloc.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

// Each call holds its own motor client in its frame, so that it outlives the call.
QCoro::Task<QList<CruisePath>> readCruisePaths(WyApiClient* api)
{
    J3WyApiClient client(*api);
    QCoro::Task<GetCruisePathsResponse> call = client.getCruisePaths();
    GetCruisePathsResponse response = co_await std::move(call);
    co_return std::move(response.data);
}

// Both motors, motor 1 first, whatever the model; whether both moves were taken.
QCoro::Task<bool> moveBothMotors(WyApiClient* api, CruisePoint point, double speed)
{
    J3WyApiClient client(*api);
    QCoro::Task<bool> first = client.wyMoveMotor(WyMoveMotor {1, point.yAngle, speed});
    const bool ok1 = co_await std::move(first);
    QCoro::Task<bool> second = client.wyMoveMotor(WyMoveMotor {2, point.xAngle, speed});
    const bool ok2 = co_await std::move(second);
    co_return ok1&& ok2;
}

} // namespace

MotorTargetManageController::MotorTargetManageController(DeviceScope scope, QObject* parent)
    : QObject(parent)
    , m_scope(std::move(scope))
    , m_fetch(AsyncAction::deviceText(), QStringLiteral("getCruisePaths failed: "))
    , m_move(AsyncAction::deviceText())
{
    // A newer fetch may start while an older one is on its way; moves follow the taps.
    m_fetch.allowOverlap();
    m_move.allowOverlap();
}

QCoro::Task<> MotorTargetManageController::fetchCruisePaths()
{
    const int generation = ++m_generation;
    m_paths.reset();
    WyApiClient* api = &m_scope.settings().apiClient();
    QCoro::Task<bool> reading = m_fetch.run<QList<CruisePath>>([api] { return readCruisePaths(api); },
        [this, generation](QList<CruisePath> paths) {
            // Only the answer to the latest fetch counts.
            if (generation != m_generation)
                return;
            m_paths = std::move(paths);
            emit cruisePathsChanged();
        },
        [this, generation](const QString&) {
            if (generation != m_generation)
                return;
            m_paths.reset();
            emit cruisePathsChanged();
        });
    co_await std::move(reading);
}

QCoro::Task<> MotorTargetManageController::moveToPoint(
    CruisePoint point, double speed, std::chrono::milliseconds followUp)
{
    QPointer<MotorTargetManageController> self(this);
    const DeviceScope scope = m_scope;
    WyApiClient* api = &scope.settings().apiClient();
    auto outcome = std::make_shared<std::optional<bool>>();
    QCoro::Task<bool> moving = m_move.run<bool>([api, point, speed] { return moveBothMotors(api, point, speed); },
        [this, outcome](bool ok) {
            *outcome = ok;
            if (ok)
                emit moved();
        });
    co_await std::move(moving);
    if (!outcome->has_value() || **outcome)
        co_return;
    // The follow-up belongs to the device page: it runs after this page closed. Only
    // the copies above are used from here.
    if (!scope.targets)
        co_return;
    TargetBloc* targets = scope.targets.data();
    QTimer::singleShot(followUp, targets, [targets, self, api] {
        if (self)
            emit self->followUpWanted();
        targets->calls().run([&] { getLatestPicture(0, api); });
    });
}
