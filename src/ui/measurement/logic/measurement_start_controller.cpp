/*
 * Starts and stops measurements and saves stepper values, handing result texts of the first two to
 * a callback. Each public method wraps a coroutine that runs in the page's call scope, so the work
 * can outlast this controller when its panel closes. After an await, the coroutines therefore
 * touch members only behind a guard.
 */
#include "ui/measurement/logic/measurement_start_controller.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/device_error_text.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/wy_api_client.h"
#include "state/fill_lights.h"
#include "state/wy_device_bloc.h"
#include "ui/measurement/logic/measurement_stop.h"

#include <nlohmann/json.hpp>

#include <QPointer>
#include <QTimer>

#include <exception>
#include <utility>

namespace {

// A stopped camera's picture, asked for a moment later while the device page is open:
// the wait belongs to the page's attribute holder, so it ends with the page.
void requestPictureLater(const DeviceScope& scope, int cameraId)
{
    // No attribute holder means that there is no page to show the picture.
    if (!scope.attributes) {
        return;
    }
    QPointer<WyDeviceBloc> page = scope.attributes;
    QPointer<WyApiClient> api = &scope.settings().apiClient();
    QTimer::singleShot(
        scope.settings().timings.pictureAfterStop, page.data(), [page, api, cameraId, pageCalls = scope.pageCalls()] {
            // The wait leaves time for the page to close or the client to go, so both are checked
            // when the timer fires.
            if (page && !page->isClosed() && api) {
                pageCalls.run([&] { getLatestPicture(cameraId, api.data()); });
            }
        });
}

} // namespace

// The parameters are taken by value because the coroutine's frame must keep them while the cameras
// stop one after another. The model decides how many are stopped, and the callback asks for a
// later picture of the camera it is given.
QCoro::Task<bool> stopMeasurementInTurn(DeviceScope scope, QString model)
{
    const DeviceScope pictures = scope;
    QCoro::Task<bool> stop = stopCamerasInTurn(scope.settings().apiClient(), stopCameraCount(model),
        [pictures](int cameraId) { requestPictureLater(pictures, cameraId); });
    co_return co_await std::move(stop);
}

MeasurementStartController::MeasurementStartController(DeviceScope scope, QObject* parent)
    : QObject(parent)
    , m_scope(std::move(scope))
{
}

QCoro::Task<> MeasurementStartController::start(StartRequest request, Report report)
{
    // The arguments move into the by-value parameters of startInScope(), which keep them alive
    // across its awaits.
    return m_scope.pageCalls().run([&] { return startInScope(std::move(request), std::move(report)); });
}

QCoro::Task<> MeasurementStartController::startInScope(StartRequest request, Report report)
{
    // A second start while one runs is dropped without a report. The flag covers starts only;
    // stop() doesn't look at it.
    if (m_busy) {
        co_return;
    }
    m_busy = true;
    QPointer<MeasurementStartController> self(this);
    QString message;
    try {
        QCoro::Task<std::optional<ApiError>> send = m_scope.settings().apiClient().startMeasurement(
            request.measureMode, request.syncMeasureDuration, request.roundRobinInterval);
        const std::optional<ApiError> error = co_await std::move(send);
        // No error gives "request sent", an error with a message gives that message, and one
        // without gives the general failure text.
        message = !error ? AppL10n::current().measureRequestSent()
                         : error->message.value_or(AppL10n::current().measureFailed());
    } catch (const std::exception& e) {
        // The exception ends here, so the code below still reports and clears m_busy. The text
        // must be built inside this handler, where current_exception() still refers to it.
        debugLog(QStringLiteral("Start measurement  error => ") + exceptionText(e));
        message = deviceErrorText(std::current_exception());
    }
    // The start goes on when the panel was closed meanwhile; its result then shows on the page.
    if (report) {
        report(message);
    }
    // Checked after the report, which may itself have led to the controller's deletion. Until this
    // point a start() made from within the report is refused.
    if (self) {
        m_busy = false;
    }
}

QCoro::Task<> MeasurementStartController::stop(QString model, Report report)
{
    return m_scope.pageCalls().run([&] { return stopInScope(std::move(model), std::move(report)); });
}

QCoro::Task<> MeasurementStartController::stopInScope(QString model, Report report)
{
    // The scope is copied into the call and no member is used after the await, so no guard is
    // needed here.
    QCoro::Task<bool> run = stopMeasurementInTurn(m_scope, model);
    const bool stopped = co_await std::move(run);
    if (report) {
        report(stopped ? AppL10n::current().measurementHasStopped() : AppL10n::current().measureFailed());
    }
}

QCoro::Task<> MeasurementStartController::saveStepper(QString key, int value)
{
    return m_scope.pageCalls().run([&] { return saveStepperInScope(std::move(key), value); });
}

QCoro::Task<> MeasurementStartController::saveStepperInScope(QString key, int value)
{
    // Taken before the await, since m_scope may be gone afterwards.
    QPointer<WyDeviceBloc> holder = m_scope.attributes;
    Json attributes = Json::object();
    attributes[key.toStdString()] = value;
    QCoro::Task<bool> save = m_scope.settings().apiClient().saveDeviceAttributes(std::move(attributes));
    const bool saved = co_await std::move(save);
    debugLog(key + QStringLiteral("-result:") + (saved ? QStringLiteral("true") : QStringLiteral("false")));
    // The page's copy changes only once the device has accepted the value, and only if the page is
    // open and has attributes to change.
    if (!saved || !holder || holder->isClosed() || !holder->state().deviceAttribute) {
        co_return;
    }
    WyDeviceAttribute::Changes changes;
    // For "rotationWaitTime" and 5, the device gets {"rotationWaitTime": 5} and the same field is
    // set here. Any key but the two named counts as the motor velocity, so a new stepper needs its
    // own branch.
    if (key == QLatin1String("rotationWaitTime")) {
        changes.rotationWaitTime = value;
    } else if (key == QLatin1String("cruisePointMeasureTime")) {
        changes.cruisePointMeasureTime = value;
    } else {
        changes.motorVelocity = value;
    }
    // The state is read again after the await, so changes that arrived during the save are kept.
    holder->updateDeviceAttributes(holder->state().deviceAttribute->copyWith(changes));
}
