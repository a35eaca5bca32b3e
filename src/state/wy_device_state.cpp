/*
 * Builds the starting values of the device page's state, compares states by value and looks up the
 * device's model. Both calibration builders start from the same ROI. The comparisons decide what
 * counts as a change, since a state equal to the current one is not published. The model lookup
 * uses the attribute set at hand and asks the device only when that gives no model.
 */
#include "state/wy_device_state.h"

#include "core/log.h"
#include "device/wy_api_client.h"
#include "storage/device_call_error_text.h"

#include <nlohmann/json.hpp>

namespace {

ROI squareRoi()
{
    ROI roi;
    roi.x = 245;
    roi.y = 245;
    roi.width = 100;
    roi.height = 100;
    return roi;
}

// The profile's model when the attribute set has none. Takes everything by value: the
// state that asked may be gone when the device answers.
QCoro::Task<QString> modelFromProfile(WyApiClient* api)
{
    std::exception_ptr failure;
    QString model;
    try {
        QCoro::Task<DeviceHttpResponse> call = api->getDeviceProfile();
        const DeviceHttpResponse response = co_await std::move(call);
        const Json& body = response.body();
        // A missing key or a value of another type at any level leaves `model` empty, which is
        // also the answer after a failed call.
        if (body.is_object()) {
            auto data = body.find("data");
            if (data != body.end() && data->is_object()) {
                auto m = data->find("model");
                if (m != data->end() && m->is_string()) {
                    model = toQString(m->get<std::string>());
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("getDeviceModel-failed: ") + deviceCallErrorText(failure));
    }
    co_return model;
}

// Wraps a model already at hand in a task, so that both paths of getDeviceModel return the same
// type.
QCoro::Task<QString> knownModel(QString model)
{
    co_return model;
}

} // namespace

// A field added to FactoryCalibration has to be added here too, or a change in it alone would go
// unpublished.
bool sameCalibration(const FactoryCalibration& a, const FactoryCalibration& b)
{
    return a.cameraId == b.cameraId && a.isCalibrated == b.isCalibrated && a.ts == b.ts
        && a.targetModel == b.targetModel && a.actualMeasureDistance == b.actualMeasureDistance && a.roi == b.roi
        && a.pixelPosition == b.pixelPosition && a.focalLength == b.focalLength;
}

// Two absent attribute sets are equal. QRectF compares approximately, so a minute shift of the
// rectangle may count as no change.
bool WyDeviceState::operator==(const WyDeviceState& other) const
{
    return deviceAttribute == other.deviceAttribute && deviceId == other.deviceId && isLoading == other.isLoading
        && cameraPicture == other.cameraPicture && ipAddress == other.ipAddress
        && selectedCameraId == other.selectedCameraId && sameCalibration(factoryCalibration, other.factoryCalibration)
        && isFactoryCalibrationMode == other.isFactoryCalibrationMode && calibrationRect == other.calibrationRect
        && errorMessage == other.errorMessage;
}

WyDeviceState WyDeviceState::initial(const QString& deviceId, const QString& ipAddress)
{
    WyDeviceState state;
    state.deviceId = deviceId;
    state.ipAddress = ipAddress;
    state.cameraPicture.insert(0, QString::fromLatin1(kSamplePicture));
    FactoryCalibration& calibration = state.factoryCalibration;
    calibration.cameraId = 0;
    calibration.isCalibrated = false;
    calibration.ts = 0;
    calibration.targetModel = QStringLiteral("CB-K1");
    calibration.actualMeasureDistance = 1.0;
    calibration.roi = squareRoi();
    calibration.focalLength = 0;
    // Given as two corners: 100 by 100, centred on (320, 240), the middle of the view space.
    state.calibrationRect = QRectF(QPointF(270, 190), QPointF(370, 290));
    return state;
}

// Differs from the calibration in initial() in its distance (20.0, not 1.0) and focal length (25,
// not 0).
FactoryCalibration WyDeviceState::defaultCameraCalibration(std::int64_t cameraId)
{
    FactoryCalibration calibration;
    calibration.cameraId = cameraId;
    calibration.isCalibrated = false;
    calibration.ts = 0;
    calibration.targetModel = QStringLiteral("CB-K1");
    calibration.actualMeasureDistance = 20.0;
    calibration.roi = squareRoi();
    calibration.focalLength = 25;
    return calibration;
}

// Not a coroutine itself: the state is read before the call returns, so only `api` has to outlive
// the task.
QCoro::Task<QString> WyDeviceState::getDeviceModel(WyApiClient& api) const
{
    if (deviceAttribute && !deviceAttribute->model.isEmpty()) {
        return knownModel(deviceAttribute->model);
    }
    return modelFromProfile(&api);
}
