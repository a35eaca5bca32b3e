/*
 * Holds the fill-light panel's values from the attribute set to the requests sent. A draft starts
 * from the attributes, takes the device's own light list when a reply comes, and recomputes the
 * shown duty cycle whenever the list or the chosen light changes. Saving reads the same draft
 * twice, once for the duty cycles and once for the adaptive settings that differ.
 */
#include "ui/device_settings/logic/fill_light_rules.h"

#include "state/fill_lights.h"

#include <nlohmann/json.hpp>

#include <cmath>

FillLightDraft FillLightDraft::from(const std::optional<WyDeviceAttribute>& attributes)
{
    FillLightDraft d;
    if (attributes) {
        d.pwm = clampDutyCycle(attributes->pwm);
        d.irAuto = attributes->irAuto;
        d.ae = attributes->ae;
        d.irAutoMute = attributes->irAutoMute;
        d.irAutoMin = clampDutyCycle(attributes->irAutoMin);
        d.irAutoMax = clampDutyCycle(attributes->irAutoMax);
    }
    d.lights = fallbackLights(attributes);
    return d;
}

void FillLightDraft::applyReply(const QList<LightItem>& reply, const std::optional<WyDeviceAttribute>& attributes)
{
    // The list has to be replaced before displayPwm runs, since that reads it.
    lights = lightsFromReply(reply, attributes);
    pwm = displayPwm();
}

void FillLightDraft::choose(int light)
{
    lightNum = light;
    pwm = displayPwm();
}

std::int64_t FillLightDraft::displayPwm() const
{
    if (lights.isEmpty()) {
        return pwm;
    }
    if (lightNum != kAllLights) {
        return lightNum >= 0 && lightNum < lights.size() ? clampDutyCycle(lights[lightNum].dutyCycle) : pwm;
    }
    double sum = 0;
    for (const LightItem& light : lights) {
        sum += static_cast<double>(light.dutyCycle);
    }
    // Lights at 1000 and 2001 have the mean 1500.5 and show 1501.
    return clampDutyCycle(std::llround(sum / static_cast<double>(lights.size())));
}

Json FillLightDraft::lightParams() const
{
    Json entries = Json::array();
    const auto entry = [this](std::int64_t n) {
        Json item = Json::object();
        item["lightNum"] = n;
        // Each entry carries the one shown value, so sending to all lights levels them: 1000 and
        // 2001, shown as 1501, both become 1501.
        item["dutyCycle"] = pwm;
        return item;
    };
    if (lightNum == kAllLights) {
        for (qsizetype i = 0; i < lights.size(); ++i) {
            entries.push_back(entry(i));
        }
    } else {
        entries.push_back(entry(lightNum));
    }
    Json params = Json::object();
    params["lights"] = std::move(entries);
    return params;
}

Json FillLightDraft::adaptiveChanges(const WyDeviceAttribute& a) const
{
    Json changes = Json::object();
    if (irAuto != a.irAuto) {
        changes["irAuto"] = irAuto;
    }
    if (ae != a.ae) {
        changes["ae"] = ae;
    }
    if (irAutoMute != a.irAutoMute) {
        changes["irAutoMute"] = irAutoMute;
    }
    // The draft's limits were clamped when it was made, so a stored value out of range counts as a
    // difference even when untouched.
    if (irAutoMin != a.irAutoMin) {
        changes["irAutoMin"] = irAutoMin;
    }
    if (irAutoMax != a.irAutoMax) {
        changes["irAutoMax"] = irAutoMax;
    }
    return changes;
}
