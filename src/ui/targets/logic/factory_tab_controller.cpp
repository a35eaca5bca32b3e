/*
 * Splits the calibration start into two calls with the tab in between: prepareStart stops a
 * running test and waits for idle, then finishStart checks the typed texts and sends the start.
 * finishStart does not look at the device status itself, so the caller has to go through
 * prepareStart first. The status comes from the shared attribute state; the idle polls send no
 * request, they only wait and read that state again.
 */
#include "ui/targets/logic/factory_tab_controller.h"

#include "core/async/waits.h"
#include "device/wy_api_client.h"
#include "model/device_spec.h"
#include "model/factory_calibration.h"
#include "state/fill_lights.h"
#include "state/wy_device_bloc.h"
#include "ui/targets/logic/factory_tab_rules.h"

#include <QPointer>

#include <optional>

namespace {

QCoro::Task<> waitFor(std::chrono::milliseconds duration)
{
    QCoro::Task<> sleep = sleepAtLeast(static_cast<int>(duration.count()));
    co_await std::move(sleep);
}

bool deviceIdle(const QPointer<WyDeviceBloc>& attributes)
{
    // An unknown status counts as not idle: without the bloc or its attribute the answer is false.
    return attributes && attributes->state().deviceAttribute
        && attributes->state().deviceAttribute->wyDeviceStatus == WyDeviceStatus::idle;
}

int cameraCountOf(const WyDeviceState& state)
{
    return DeviceSpec::getCameraCount(state.deviceAttribute ? state.deviceAttribute->model.toUpper() : QString());
}

// A running test stopped on every camera (up to the first refusal), then up to three
// polls for the device to be idle. Raises when a call fails.
QCoro::Task<> stopTestAndWaitIdle(DeviceScope scope, FactoryTabWaits waits, QPointer<FactoryTabController> controller)
{
    WyApiClient* api = &scope.settings().apiClient();
    const auto& attrs = scope.attributes;
    if (attrs && attrs->state().deviceAttribute
        && attrs->state().deviceAttribute->wyDeviceStatus == WyDeviceStatus::testing) {
        // The count is taken once before the first await, because the attribute state may change
        // while the stop calls run.
        const int count = cameraCountOf(attrs->state());
        for (int camera = 0; camera < count; ++camera) {
            QCoro::Task<std::optional<ApiError>> stop = api->wyStopMeasure(camera);
            const std::optional<ApiError> refused = co_await std::move(stop);
            if (refused) {
                if (controller)
                    emit controller->stopTestFailed();
                // The remaining cameras are not asked, but the flow goes on to the idle polls.
                break;
            }
        }
    }
    // An idle device causes no wait at all. With the default 1500 ms a busy one is waited for up
    // to 3 x 1500 = 4500 ms. The loop does not report which case ended it, so prepareStart checks
    // again.
    for (int i = 0; i < 3 && !deviceIdle(scope.attributes); ++i) {
        QCoro::Task<> wait = waitFor(waits.idlePoll);
        co_await std::move(wait);
    }
}

} // namespace

FactoryTabController::FactoryTabController(DeviceScope scope, QObject* parent)
    : QObject(parent)
    , m_scope(std::move(scope))
    , m_mode(AsyncAction::deviceText())
    , m_prepare(AsyncAction::deviceText())
{
    // Each tap starts its own flow.
    m_mode.allowOverlap();
    m_prepare.allowOverlap();
}

QCoro::Task<> FactoryTabController::enterMode()
{
    WyApiClient* api = &m_scope.settings().apiClient();
    // A failed read changes nothing.
    QCoro::Task<bool> reading = m_mode.run<DeviceAttributes>([api] { return api->getAttribute(); },
        [this](DeviceAttributes attributes) {
            // The bloc may have gone or closed while the reply was on its way.
            if (!m_scope.attributes || m_scope.attributes->isClosed())
                return;
            if (factorytab::modelAllowsCalibration(attributes.client.model))
                m_scope.attributes->updateFactoryCalibrationMode(true);
            else
                emit modelRequired();
        });
    co_await std::move(reading);
}

QCoro::Task<> FactoryTabController::prepareStart(FactoryTabWaits waits)
{
    QPointer<FactoryTabController> self(this);
    const DeviceScope scope = m_scope;
    // The success callback is left empty because the outcome is judged after the await, from the
    // returned flag and the device status.
    QCoro::Task<bool> preparing
        = m_prepare.run([scope, waits, self] { return stopTestAndWaitIdle(scope, waits, self); }, {},
            [this](const QString& reason) { emit startFailed(reason); });
    const bool prepared = co_await std::move(preparing);
    // On a failed call the error callback has the reason, so there is nothing more to tell here.
    if (!prepared || !self)
        co_return;
    // A refused stop does not end the flow: stopTestFailed can be followed by either of these
    // signals.
    if (deviceIdle(scope.attributes))
        emit readyToStart();
    else
        emit deviceBusy();
}

QCoro::Task<> FactoryTabController::finishStart(QString distanceText, QString focalLengthText, FactoryTabWaits waits)
{
    const DeviceScope scope = m_scope;
    if (!scope.attributes)
        co_return;
    // The distance is checked first, so when both texts are bad only distanceRejected is emitted.
    const std::optional<double> distance = factorytab::readDistance(distanceText);
    if (!distance) {
        emit distanceRejected();
        co_return;
    }
    const std::optional<std::int64_t> focal = factorytab::readFocalLength(focalLengthText);
    if (!focal) {
        emit focalLengthRejected();
        co_return;
    }
    const FactoryCalibration calibration = scope.attributes->state().factoryCalibration.copyWith(
        {.actualMeasureDistance = *distance, .focalLength = *focal});
    // The camera is fixed now, as the state may hold another calibration once the wait is over.
    const std::int64_t camera = calibration.cameraId;
    // The holder reports a failed start through its error message, which the page shows.
    scope.attributes->startFactoryCalibration(calibration);
    emit started();
    // The picture belongs to the device page: it comes also when the tab has closed, and
    // none once the page has closed. Only the copies above are used from here.
    QCoro::Task<> wait = scope.pageCalls().run([&] { return waitFor(waits.picture); });
    co_await std::move(wait);
    // The bloc is checked again after the wait, and the picture is requested without waiting for
    // its result.
    if (scope.attributes && !scope.attributes->isClosed())
        getLatestPicture(camera, &scope.settings().apiClient());
}
