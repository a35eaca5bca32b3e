#pragma once

#include "core/json.h"

#include <QString>

#include <optional>
#include <string>

// The heater thermostat of a device; temperatures in degrees Celsius.
struct Thermostat {
    bool enabled = false;
    std::optional<double> targetTemp {};
    std::optional<double> hysteresis {};

    bool operator==(const Thermostat&) const = default;

    static Thermostat fromJson(const Json& json, const std::string& path = "Thermostat");
    // "enabled" always; the temperatures only when set.
    Json toJson() const;
    QString toString() const;
};
