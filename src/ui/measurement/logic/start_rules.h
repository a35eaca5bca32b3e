#pragma once

#include "model/wy_device_attribute.h"

#include <QString>

#include <optional>

// The rules of the manual measurement start panel and of the number inputs that cap
// what is typed.

// A number input's text after an edit: only digits are kept; then an empty text is
// accepted, a text that is no integer keeps the previous text, and a value above `max`
// becomes `max` with the cursor at the end.
struct CappedText {
    QString text;
    bool cursorToEnd = false;
};
CappedText capDigits(const QString& previous, const QString& typed, int max);

// The duration and poll-interval inputs: 1..3600 seconds.
inline constexpr int kMaxStartSeconds = 3600;
enum class SecondsInputError { empty, outOfRange };
std::optional<SecondsInputError> secondsInputError(const QString& text);

// The action button: "Start measurement" while idle, "Stop" disabled while
// initialising, "Stop" otherwise (no attributes included).
enum class StartPanelButton { start, stopDisabled, stop };
StartPanelButton startPanelButton(const std::optional<WyDeviceAttribute>& attributes);

bool deviceIsIdle(const std::optional<WyDeviceAttribute>& attributes);
// The held model rotates (no attributes: the empty model, which does not).
bool deviceIsMotorised(const std::optional<WyDeviceAttribute>& attributes);

// The three motor settings of a motorised model, preset once from the attributes.
struct MotorSteppers {
    int rotationWaitTime = 10; // 10..300 s
    int cruisePointMeasureTime = 10; // 10..300 s
    int motorVelocity = 5; // 1..1000

    static MotorSteppers preset(const std::optional<WyDeviceAttribute>& attributes);
    bool operator==(const MotorSteppers&) const = default;
};

// What "Start measurement" sends: "Cruise" for a motorised model, else the chosen mode;
// both numbers always, an input that does not parse counting as 10.
struct StartRequest {
    QString measureMode;
    int syncMeasureDuration = 10;
    int roundRobinInterval = 10;

    bool operator==(const StartRequest&) const = default;
};
StartRequest startRequest(
    bool motorised, const QString& chosenMode, const QString& durationText, const QString& intervalText);

// The cameras a stop goes over: the model's camera count, 1 for an unknown or empty model.
int stopCameraCount(const QString& model);
