/*
 * Stops measurement on cameras 0 to count − 1, either one request at a time with an early end or
 * with the requests sent together and their replies gathered afterwards.
 */
#include "ui/measurement/logic/measurement_stop.h"

#include "device/wy_api_client.h"

#include <algorithm>
#include <vector>

QCoro::Task<bool> stopCamerasInTurn(WyApiClient& api, int count, std::function<void(int cameraId)> afterStop)
{
    for (int camera = 0; camera < count; ++camera) {
        QCoro::Task<std::optional<ApiError>> stop = api.wyStopMeasure(camera);
        const std::optional<ApiError> error = co_await std::move(stop);
        if (error) {
            co_return false;
        }
        if (afterStop) {
            afterStop(camera);
        }
    }
    co_return true;
}

QCoro::Task<std::optional<QString>> stopCamerasTogether(WyApiClient& api, int count)
{
    std::vector<QCoro::Task<std::optional<ApiError>>> stops;
    // A negative count becomes 0 first, because cast to size_t it would ask for an enormous
    // reservation.
    stops.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int camera = 0; camera < count; ++camera) {
        stops.push_back(api.wyStopMeasure(camera)); // sent now; awaited below
    }
    std::optional<QString> firstFailure;
    for (int camera = 0; camera < count; ++camera) {
        // The loop goes on after a failure so that each request already sent is awaited; only the
        // lowest failing camera id is reported.
        const std::optional<ApiError> error = co_await std::move(stops[static_cast<std::size_t>(camera)]);
        if (error && !firstFailure) {
            firstFailure = QStringLiteral("cameraId=") + QString::number(camera) + QStringLiteral(", message=")
                + error->message.value_or(QString());
        }
    }
    co_return firstFailure;
}
