#pragma once

#include "core/json.h"
#include "model/light_item.h"
#include "model/wy_device_attribute.h"

#include <QCoroTask>
#include <QList>

#include <cstdint>
#include <optional>

class WyApiClient;

// The fill lights of the live image view.

inline constexpr std::int64_t kMaxDutyCycle = 8000;
std::int64_t clampDutyCycle(std::int64_t dutyCycle);

// The lights of a PWM reply as the view shows them: with attributes only those the
// model has (light number below its light count), each duty cycle clamped to 0..8000.
QList<LightItem> lightsFromReply(const QList<LightItem>& lights, const std::optional<WyDeviceAttribute>& attributes);
// Without a reply: every light of the model (4 for an unknown model) at the attribute
// `pwm` (2000 without attributes), clamped.
QList<LightItem> fallbackLights(const std::optional<WyDeviceAttribute>& attributes);

// The "setInfraRedPWM" params of one light: {"lights": [{"lightNum": n, "dutyCycle": d}]}.
Json lightParams(const LightItem& light);

// Asks the device for a new 640 by 480 picture of a camera; the picture itself arrives
// later as a push message. Never fails: a failure is logged.
QCoro::Task<> getLatestPicture(std::int64_t cameraId, WyApiClient* api = nullptr);
