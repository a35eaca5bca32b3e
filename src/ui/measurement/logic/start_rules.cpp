/*
 * Holds the checks and choices behind starting a measurement by hand: cleaning and judging typed
 * seconds, picking the panel's button from the device status, and composing the start request. The
 * functions keep no state of their own, and absent device attributes are a normal input that each
 * one handles.
 */
#include "ui/measurement/logic/start_rules.h"

#include "model/device_spec.h"

#include <algorithm>

CappedText capDigits(const QString& previous, const QString& typed, int max)
{
    QString digits;
    for (const QChar c : typed) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        }
    }
    // Returns before the conversion, which would fail on empty text and bring the previous text
    // back, so the field could not be cleared.
    if (digits.isEmpty()) {
        return {digits, false};
    }
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    // Too many digits for 64 bits: the edit is dropped and the previous text stays.
    if (!ok) {
        return {previous, false};
    }
    if (value > max) {
        // The flag tells the caller that the value was cut: with a max of 300, "999" gives "300"
        // and true, while "12a" gives "12" and false.
        return {QString::number(max), true};
    }
    return {digits, false};
}

std::optional<SecondsInputError> secondsInputError(const QString& text)
{
    if (text.isEmpty()) {
        return SecondsInputError::empty;
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Text that is not a number shares this result with one outside 1..kMaxStartSeconds.
    if (!ok || value < 1 || value > kMaxStartSeconds) {
        return SecondsInputError::outOfRange;
    }
    return std::nullopt;
}

bool deviceIsIdle(const std::optional<WyDeviceAttribute>& attributes)
{
    return attributes && attributes->wyDeviceStatus == WyDeviceStatus::idle;
}

bool deviceIsMotorised(const std::optional<WyDeviceAttribute>& attributes)
{
    return DeviceSpec::checkRotatable(attributes ? attributes->model : QString());
}

StartPanelButton startPanelButton(const std::optional<WyDeviceAttribute>& attributes)
{
    if (deviceIsIdle(attributes)) {
        return StartPanelButton::start;
    }
    if (attributes && attributes->wyDeviceStatus == WyDeviceStatus::initializing) {
        return StartPanelButton::stopDisabled;
    }
    // Also reached without attributes, so an unknown state offers stop and not start.
    return StartPanelButton::stop;
}

MotorSteppers MotorSteppers::preset(const std::optional<WyDeviceAttribute>& attributes)
{
    if (!attributes) {
        return {};
    }
    // Clamps in 64 bits before narrowing to int, so a large reported value ends at the upper
    // limit. A wait time of 5 becomes 10.
    const auto clampTo
        = [](std::int64_t v, int lo, int hi) { return static_cast<int>(std::clamp<std::int64_t>(v, lo, hi)); };
    return {clampTo(attributes->rotationWaitTime, 10, 300), clampTo(attributes->cruisePointMeasureTime, 10, 300),
        clampTo(attributes->motorVelocity, 1, 1000)};
}

StartRequest startRequest(
    bool motorised, const QString& chosenMode, const QString& durationText, const QString& intervalText)
{
    const auto parsed = [](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        // Unreadable text becomes 10. Ranges are not checked here.
        return ok ? value : 10;
    };
    // A motorised device runs Cruise whatever mode was chosen.
    return {motorised ? QStringLiteral("Cruise") : chosenMode, parsed(durationText), parsed(intervalText)};
}

int stopCameraCount(const QString& model)
{
    return DeviceSpec::getCameraCount(model);
}
