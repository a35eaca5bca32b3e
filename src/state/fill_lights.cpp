/*
 * Turns fill light data into the list the live view shows and into command params, and asks for
 * new camera pictures. The list comes from a reply, filtered by model, or is made from the device
 * attributes; both ways go through the same clamp. lightParams takes a light's duty cycle as it
 * is, without clamping.
 */
#include "state/fill_lights.h"

#include "core/log.h"
#include "device/wy_api_client.h"
#include "model/device_spec.h"
#include "storage/device_call_error_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

std::int64_t clampDutyCycle(std::int64_t dutyCycle)
{
    return std::clamp<std::int64_t>(dutyCycle, 0, kMaxDutyCycle);
}

QList<LightItem> lightsFromReply(const QList<LightItem>& lights, const std::optional<WyDeviceAttribute>& attributes)
{
    const std::optional<int> limit
        = attributes ? std::optional<int>(DeviceSpec::getLightCount(attributes->model)) : std::nullopt;
    QList<LightItem> shown;
    for (const LightItem& light : lights) {
        // Light numbers start at 0, so a model with 2 lights keeps 0 and 1 and drops 2.
        if (limit && light.lightNum >= *limit) {
            continue;
        }
        shown.append(LightItem {light.lightNum, clampDutyCycle(light.dutyCycle)});
    }
    return shown;
}

QList<LightItem> fallbackLights(const std::optional<WyDeviceAttribute>& attributes)
{
    const std::int64_t duty = clampDutyCycle(attributes ? attributes->pwm : 2000);
    const int count = DeviceSpec::getLightCount(attributes ? attributes->model : QString());
    QList<LightItem> lights;
    for (int i = 0; i < count; ++i) {
        lights.append(LightItem {i, duty});
    }
    return lights;
}

Json lightParams(const LightItem& light)
{
    Json item = Json::object();
    item["lightNum"] = light.lightNum;
    item["dutyCycle"] = light.dutyCycle;
    Json params = Json::object();
    params["lights"] = Json::array({item});
    return params;
}

QCoro::Task<> getLatestPicture(std::int64_t cameraId, WyApiClient* api)
{
    WyApiClient& client = api ? *api : WyApiClient::instance();
    try {
        // Tested before the cast to int, which would turn 2147483648 into a different id. The
        // throw lands in the catch below, so a bad id is logged like a failed request and the
        // caller's await ends normally.
        if (cameraId < 0 || cameraId > std::numeric_limits<int>::max()) {
            throw std::out_of_range("camera id out of range");
        }
        QCoro::Task<DeviceHttpResponse> request = client.getLatestPicture(static_cast<int>(cameraId));
        co_await std::move(request);
    } catch (...) {
        debugLog(QStringLiteral("获取图像失败:") + deviceCallErrorText(std::current_exception())
            + QStringLiteral(" , 摄像头 : ") + QString::number(cameraId));
    }
}
