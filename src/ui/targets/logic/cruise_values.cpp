/*
 * Asks for a camera picture after a delay, as work of the device page's call scope. The caller
 * does not wait; the coroutine holds QPointers because the target bloc or the client may be
 * destroyed meanwhile.
 */
#include "ui/targets/logic/cruise_values.h"

#include "core/async/waits.h"
#include "device/wy_api_client.h"
#include "state/fill_lights.h"
#include "state/target_bloc.h"

#include <QPointer>

namespace {

QCoro::Task<> pictureAfter(
    QPointer<TargetBloc> targets, QPointer<WyApiClient> api, std::int64_t camera, std::chrono::milliseconds delay)
{
    co_await sleepAtLeast(static_cast<int>(delay.count()));
    // The request belongs to the device page: none after it closed.
    if (!targets || targets->isClosed() || !api)
        co_return;
    co_await getLatestPicture(camera, api.data());
}

} // namespace

void cruisePictureLater(const DeviceScope& scope, std::int64_t camera, std::chrono::milliseconds delay)
{
    // Without a config no picture is requested.
    if (!scope.config)
        return;
    scope.pageCalls().run([&] { pictureAfter(scope.targets, &scope.settings().apiClient(), camera, delay); });
}
