/*
 * Runs the camera panels' reads and writes as coroutines and turns their outcome into signals.
 * Each public method hands a small request function to its own AsyncAction, together with
 * callbacks that emit the result. The request functions work on the API client and their own
 * arguments, not on the controller, so they need none of its members while they wait for the
 * device.
 */
#include "ui/device_settings/logic/camera_settings_controller.h"

#include "device/wy_api_client.h"
#include "state/wy_device_bloc.h"
#include "ui/device_settings/logic/settings_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace {

QCoro::Task<DeviceHttpResponse> readIsp(WyApiClient* api)
{
    Json params = Json::object();
    params["keys"] = Json::array({"isp"});
    QCoro::Task<DeviceHttpResponse> read = api->postRpc(WyApiClient::envelope(QStringLiteral("getAttribute"), params));
    co_return co_await std::move(read);
}

// The panel works in milliseconds and the device call takes a value 1000 times as large: 12 ms is
// sent as 12000. A reply that throwIfRefused() rejects becomes an exception and so ends in the
// failure callback of saveIsp().
QCoro::Task<> writeIsp(WyApiClient* api, int cameraId, int exposureMs, int gain)
{
    QCoro::Task<DeviceHttpResponse> write = api->setIsp(cameraId, exposureMs * 1000, gain);
    const DeviceHttpResponse reply = co_await std::move(write);
    throwIfRefused(reply);
}

// The holder learns the marks as soon as the device took them.
QCoro::Task<bool> writeWatermark(
    WyApiClient* api, QPointer<WyDeviceBloc> holder, bool showCameraId, bool showRoi, bool showTs)
{
    Json values = Json::object();
    values["showCameraId"] = showCameraId;
    values["showROI"] = showRoi;
    values["showTs"] = showTs;
    QCoro::Task<bool> write = api->saveDeviceAttributes(values);
    const bool saved = co_await std::move(write);
    // Checked after the wait, because the holder may be gone by then. Without a loaded attribute
    // set there is nothing to copy the three marks into, and the write still counts as saved.
    if (saved && holder && holder->state().deviceAttribute) {
        WyDeviceAttribute::Changes changes;
        changes.showCameraId = showCameraId;
        changes.showROI = showRoi;
        changes.showTs = showTs;
        holder->updateDeviceAttributes(holder->state().deviceAttribute->copyWith(changes));
    }
    co_return saved;
}

} // namespace

CameraSettingsController::CameraSettingsController(WyApiClient& api, QPointer<WyDeviceBloc> attributes, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_attributes(std::move(attributes))
    , m_read(AsyncAction::deviceText())
    , m_isp(AsyncAction::deviceText(), QStringLiteral("设置相机失败："))
    , m_watermark(AsyncAction::deviceText(), QStringLiteral("设置图片渲染失败："))
{
    // Each Confirm sends.
    m_isp.allowOverlap();
    m_watermark.allowOverlap();
}

QCoro::Task<> CameraSettingsController::loadIsp(int cameraId)
{
    WyApiClient* api = &m_api;
    QCoro::Task<bool> reading = m_read.run<DeviceHttpResponse>([api] { return readIsp(api); },
        [this, cameraId](DeviceHttpResponse reply) {
            // If the reply holds no values for this camera, no signal is sent and the panel keeps
            // what it shows.
            if (const std::optional<IspItem> isp = ispOfCamera(reply.body(), cameraId)) {
                // Limits are applied in 64 bits before the cast, so a large device value cannot
                // wrap around in an int. An exposure of 12500 gives 12 ms (the rest is cut off),
                // and 1500000 gives 1500, which is held at 999.
                emit ispRead(static_cast<int>(std::clamp<std::int64_t>(isp->expTime / 1000, 0, 999)),
                    static_cast<int>(std::clamp<std::int64_t>(isp->gain, 0, std::numeric_limits<int>::max())));
            }
        });
    co_await std::move(reading);
}

QCoro::Task<> CameraSettingsController::saveIsp(int cameraId, int exposureMs, int gain)
{
    WyApiClient* api = &m_api;
    QCoro::Task<bool> writing
        = m_isp.run([api, cameraId, exposureMs, gain] { return writeIsp(api, cameraId, exposureMs, gain); },
            [this] { emit saved(); }, [this](const QString&) { emit failed(); });
    co_await std::move(writing);
}

QCoro::Task<> CameraSettingsController::saveWatermark(bool showCameraId, bool showRoi, bool showTs)
{
    WyApiClient* api = &m_api;
    const QPointer<WyDeviceBloc> holder = m_attributes;
    // This write has two ways to fail: an exception, or a reply of false. Both must emit failed(),
    // otherwise the panel would get no answer to its Confirm.
    QCoro::Task<bool> writing
        = m_watermark.run<bool>([api, holder, showCameraId, showRoi,
                                    showTs] { return writeWatermark(api, holder, showCameraId, showRoi, showTs); },
            [this](bool ok) {
                if (ok)
                    emit saved();
                else
                    emit failed();
            },
            [this](const QString&) { emit failed(); });
    co_await std::move(writing);
}
