#pragma once

#include "core/json.h"
#include "model/wy_device_attribute.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

// The parameter panel's rules without widgets: the values it edits, copied once from
// the attribute set it was opened with, the checks of a save, and the map of the keys
// that differ from that set.

// The sampling frequency field: a frequency in hertz, shown either in hertz or as its
// period in seconds.
namespace frequencyfield {

inline constexpr double kMinHz = 0.000001;
inline constexpr double kMaxHz = 60.0;

// Into 0.000001..60 Hz: not-a-number to the lower end, an infinity to 60.
double clampHz(double hz);
// The slider's range in the unit shown: hertz 0.000001..60, period 1/60..60 s.
double sliderMin(bool hertz);
double sliderMax(bool hertz);
// The slider position of a frequency (the frequency, or its period), clamped into the
// slider's range the same way.
double sliderPosition(double hz, bool hertz);
// The frequency of a slider position, clamped to 0.000001..60 Hz.
double frequencyAtSlider(double position, bool hertz);
// The shown value (frequency or period) with six decimals, trailing zeros and a bare
// point removed: 1 -> "1", 0.5 -> "0.5", 0.25 Hz in period mode -> "4".
QString text(double hz, bool hertz);
// The frequency of a typed text in the unit shown; none when the text is no number or
// the frequency is not finite or lies outside 0.000001..60 Hz.
std::optional<double> typedFrequency(const QString& typed, bool hertz);

} // namespace frequencyfield

// The edited values. The window sizes are coupled: a small window above the large one
// raises the large one, a large one below the small one lowers the small one.
struct ParameterDraft {
    bool stableSample = false;
    double wyMaxSampleFreq = 1.0;
    bool observeDisp = true;
    QString observeDispInterval; // the typed upload interval
    QString filterType; // "mean": average filter on
    std::int64_t minor = 6;
    std::int64_t major = 10;
    bool sigmaXDirection = false;
    bool sigmaYDirection = false;
    std::int64_t wyBrightnessThr = 225;
    std::int64_t reportEnvStatusInterval = 900;
    bool thermostatEnabled = false;
    QString targetTemp; // one decimal of the device's value; empty when none
    QString hysteresis; // held from the device like the target; not shown

    static ParameterDraft from(const WyDeviceAttribute& attributes);

    bool filterOn() const { return filterType == QLatin1String("mean"); }
    void setFilterOn(bool on);
    void setMinor(std::int64_t value);
    void setMajor(std::int64_t value);

    bool operator==(const ParameterDraft&) const = default;
};

enum class ParameterProblem {
    uploadInterval, // "Cloud displacement observation interval must be a non-negative integer"
    notANumber, // "Please enter a valid number"
    targetTempRange, // "Target temperature must be between -20.0 and 65.0°C"
    hysteresisRange, // "Hysteresis band must be between 0.1 and 25.5°C"
};

// The "wySetAttributes" params of a save, in key order: the values that differ from
// `opened` (the attribute set the panel was opened with; the upload keys only in
// advanced mode), possibly none. Or the first problem found: the upload interval (in
// advanced mode with the upload on), then the target temperature. The thermostat value
// carries the hysteresis held from the device (0.1 when none is held), and that
// hysteresis is checked only when the thermostat value is sent. A typed number that is
// not finite is not a number.
std::variant<ParameterProblem, Json> parameterChanges(
    const ParameterDraft& draft, const WyDeviceAttribute& opened, bool advancedMode);
