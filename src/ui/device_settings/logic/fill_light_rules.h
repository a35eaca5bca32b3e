#pragma once

#include "core/json.h"
#include "model/light_item.h"
#include "model/wy_device_attribute.h"

#include <QList>

#include <cstdint>
#include <optional>

// The fill-light panel's values without widgets: the duty cycle shown and sent, the
// chosen light (-1: all), the adaptive settings, and the lights as the device reported
// them (the chosen light shows its own reported value again when chosen anew).
struct FillLightDraft {
    static constexpr int kAllLights = -1;

    int lightNum = kAllLights;
    std::int64_t pwm = 2000;
    bool irAuto = true;
    bool ae = true;
    bool irAutoMute = true;
    std::int64_t irAutoMin = 200;
    std::int64_t irAutoMax = 5000;
    QList<LightItem> lights;

    // From the attribute set (each number clamped to 0..8000), or the defaults without
    // one; the model's lights (4 for an unknown model) all at `pwm`.
    static FillLightDraft from(const std::optional<WyDeviceAttribute>& attributes);

    // The device's reply: its lights below the model's light count (every light without
    // attributes) replace the list, and the shown value follows.
    void applyReply(const QList<LightItem>& reply, const std::optional<WyDeviceAttribute>& attributes);
    // Chooses a light (or all) and shows its value.
    void choose(int light);
    // One light: the duty cycle at its list position (the current value past the end);
    // all: the mean of the list rounded half away from zero; clamped to 0..8000.
    std::int64_t displayPwm() const;

    // The minimum may not exceed the maximum (checked also while the rows are hidden).
    bool adaptiveRangeValid() const { return irAutoMin <= irAutoMax; }
    // The "setInfraRedPWM" params: every light position 0..n-1 at `pwm` (an empty list
    // sends []), or the chosen light alone.
    Json lightParams() const;
    // The adaptive settings that differ from the attribute set, in key order.
    Json adaptiveChanges(const WyDeviceAttribute& attributes) const;
};
