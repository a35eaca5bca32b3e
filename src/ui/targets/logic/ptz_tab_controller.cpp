#include "ui/targets/logic/ptz_tab_controller.h"

#include "app/l10n/app_l10n.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/j3_wy_api_client.h"
#include "device/wy_api_client.h"
#include "model/get_motor_angle_response.h"
#include "model/wy_move_motor.h"
#include "state/fill_lights.h"
#include "state/target_bloc.h"
#include "ui/targets/logic/motor_target_rules.h"

#include <QPointer>
#include <QTimer>

#include <exception>

namespace {

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

// Each call holds its own motor client in its frame, so that it outlives the call.
QCoro::Task<GetMotorAngleResponse> readMotorAngles(WyApiClient* api)
{
    J3WyApiClient motors(*api);
    QCoro::Task<GetMotorAngleResponse> call = motors.getMotorAngle();
    co_return co_await std::move(call);
}

QCoro::Task<bool> moveMotor(WyApiClient* api, WyMoveMotor move)
{
    J3WyApiClient motors(*api);
    QCoro::Task<bool> call = motors.wyMoveMotor(move);
    co_return co_await std::move(call);
}

QCoro::Task<bool> setZeroPoint(WyApiClient* api, QList<int> motorIds)
{
    J3WyApiClient motors(*api);
    QCoro::Task<bool> call = motors.wySetZeroPointMotor(motorIds);
    co_return co_await std::move(call);
}

QCoro::Task<bool> rebootMotors(WyApiClient* api)
{
    J3WyApiClient motors(*api);
    QCoro::Task<bool> call = motors.rebootMotor();
    co_return co_await std::move(call);
}

// A picture of camera 0 and an angle read after `delay`, owned by the device page's
// target holder: closing the tab does not stop the picture request, closing the device
// page does; the angle read needs the tab's controller.
void pictureAndAnglesLater(
    const DeviceScope& scope, QPointer<PtzTabController> controller, std::chrono::milliseconds delay)
{
    if (!scope.targets)
        return;
    WyApiClient* api = &scope.settings().apiClient();
    TargetBloc* targets = scope.targets.data();
    QTimer::singleShot(delay, targets, [targets, controller, api] {
        targets->calls().run([&] { getLatestPicture(0, api); });
        if (controller)
            emit controller->angleReadWanted();
    });
}

} // namespace

PtzTabController::PtzTabController(DeviceScope scope, std::chrono::milliseconds afterDirection, QObject* parent)
    : QObject(parent)
    , m_scope(std::move(scope))
    , m_afterDirection(afterDirection)
    , m_angles(AsyncAction::deviceText(), QStringLiteral("getMotorAngle-fail:"))
    , m_move(AsyncAction::deviceText(), QStringLiteral("_onDirectionPressed-failed:"))
    , m_zero(AsyncAction::deviceText())
    , m_restart(AsyncAction::deviceText())
{
    // The moves and the 0 point follow the taps; a read and a restart run one at a time.
    m_move.allowOverlap();
    m_zero.allowOverlap();
}

QCoro::Task<> PtzTabController::readAngles()
{
    WyApiClient* api = &m_scope.settings().apiClient();
    QCoro::Task<bool> reading = m_angles.run<GetMotorAngleResponse>([api] { return readMotorAngles(api); },
        [this](GetMotorAngleResponse reply) { emit anglesRead(reply.data.motorId1Angle, reply.data.motorId2Angle); });
    co_await std::move(reading);
}

QCoro::Task<> PtzTabController::direction(int motorId, QString shown, double delta, double speed)
{
    QPointer<PtzTabController> self(this);
    const DeviceScope scope = m_scope;
    const std::chrono::milliseconds later = m_afterDirection;
    const std::optional<double> from = motortargets::finiteNumber(shown);
    if (!from) {
        debugLog(
            motorId == 1 ? QStringLiteral("错误：_verticalAngle为空") : QStringLiteral("错误：_horizontalAngle为空"));
        emit notice(AppL10n::current().ptzRequestFailed(), true);
    } else {
        const double target = *from + delta;
        WyApiClient* api = &m_scope.settings().apiClient();
        QCoro::Task<bool> moving = m_move.run<bool>(
            [api, motorId, target, speed] {
                return moveMotor(api, WyMoveMotor {motorId, target, speed});
            },
            [this, motorId, target](bool ok) {
                // The read-out keeps the unwrapped target, moved or not, until the next read.
                emit readOut(motorId, twoDecimals(target));
                emit notice(ok ? AppL10n::current().ptzSent() : AppL10n::current().ptzRequestFailed(), !ok);
            },
            [this](const QString&) { emit notice(AppL10n::current().ptzOperationFailed(), true); });
        co_await std::move(moving);
    }
    // Only the copies above from here: the tab may have closed.
    pictureAndAnglesLater(scope, self, later);
}

QCoro::Task<> PtzTabController::center(QList<int> motors, double speed, bool resetEach)
{
    QPointer<PtzTabController> self(this);
    WyApiClient* api = &m_scope.settings().apiClient();
    const DeviceScope scope = m_scope;
    // A motor the model lacks counts as done.
    bool done1 = !motors.contains(1);
    bool done2 = !motors.contains(2);
    try {
        for (int motorId : {1, 2}) {
            if (!motors.contains(motorId))
                continue;
            QCoro::Task<bool> call = moveMotor(api, WyMoveMotor {motorId, 0.0, speed});
            const bool ok = co_await std::move(call);
            (motorId == 1 ? done1 : done2) = ok;
            if (self && resetEach)
                emit readOut(motorId, QStringLiteral("0"));
        }
        if (self && !resetEach) {
            emit readOut(1, QStringLiteral("0"));
            emit readOut(2, QStringLiteral("0"));
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("回到参考零点失败:motor1=") + (done1 ? "true" : "false") + QStringLiteral(",motor2=")
            + (done2 ? "true" : "false") + QStringLiteral("，") + exceptionText(e));
        if (self)
            emit notice(AppL10n::current().ptzReturnException(), true);
    }
    if (self) {
        if (done1 && done2)
            emit notice(AppL10n::current().ptzReturned(), false);
        else
            emit notice(AppL10n::current().ptzReturnFailed(), true);
    }
    pictureAndAnglesLater(scope, self, std::chrono::milliseconds(0));
}

QCoro::Task<> PtzTabController::zeroPoint(QList<int> motorIds)
{
    WyApiClient* api = &m_scope.settings().apiClient();
    QCoro::Task<bool> setting = m_zero.run<bool>([api, motorIds] { return setZeroPoint(api, motorIds); },
        [this](bool ok) {
            const AppL10n& t = AppL10n::current();
            emit notice(ok ? t.ptzZeroSucceeded() : t.ptzZeroFailed(), !ok);
            // (On the J4 page the read is asked for in any case; a closed page has no
            // read-outs left to refresh.)
            emit angleReadWanted();
        });
    co_await std::move(setting);
}

QCoro::Task<> PtzTabController::restart()
{
    WyApiClient* api = &m_scope.settings().apiClient();
    QCoro::Task<bool> restarting = m_restart.run<bool>([api] { return rebootMotors(api); },
        [this](bool ok) {
            const AppL10n& t = AppL10n::current();
            emit notice(ok ? t.ptzRestartSucceeded() : t.ptzRestartFailed(), !ok);
        });
    co_await std::move(restarting);
}
