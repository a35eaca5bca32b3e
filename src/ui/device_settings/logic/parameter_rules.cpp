/*
 * Holds the arithmetic of the sampling frequency field and turns an edited draft into the smallest
 * set of attribute changes. ParameterDraft::from copies the device's attributes into editable
 * values, the setters keep those consistent during editing, and parameterChanges compares the
 * draft with the same attribute set it was made from. The thermostat numbers travel as text in
 * between and are parsed again at the save. Frequencies are held in hertz throughout; the `hertz`
 * flag affects just what is shown or typed.
 */
#include "ui/device_settings/logic/parameter_rules.h"

#include "model/thermostat.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace frequencyfield {

double clampHz(double hz)
{
    // Not-a-number needs its own branch because its comparisons are all false, so std::clamp would
    // hand it back unchanged.
    if (std::isnan(hz)) {
        return kMinHz;
    }
    if (std::isinf(hz)) {
        return kMaxHz;
    }
    return std::clamp(hz, kMinHz, kMaxHz);
}

double sliderMin(bool hertz)
{
    return hertz ? kMinHz : 1.0 / kMaxHz;
}

double sliderMax(bool)
{
    // The same 60 serves both units, as 60 Hz or as 60 seconds, which is why the flag is not used.
    return kMaxHz;
}

double sliderPosition(double hz, bool hertz)
{
    const double position = hertz ? hz : 1.0 / hz;
    if (std::isnan(position)) {
        return sliderMin(hertz);
    }
    if (std::isinf(position)) {
        return sliderMax(hertz);
    }
    // In period mode a frequency below 1/60 Hz sits at the slider's end: 0.001 Hz is 1000 s and
    // shows at 60. Reading that position back gives 1/60 Hz, so the slider position cannot stand
    // in for the stored frequency.
    return std::clamp(position, sliderMin(hertz), sliderMax(hertz));
}

double frequencyAtSlider(double position, bool hertz)
{
    // Position 0 in period mode divides to infinity, which clampHz turns into 60 Hz.
    return clampHz(hertz ? position : 1.0 / position);
}

QString text(double hz, bool hertz)
{
    QString out = QString::number(hertz ? hz : 1.0 / hz, 'f', 6);
    if (out.contains(QLatin1Char('.'))) {
        // The zeros stop at the point, so "60.000000" becomes "60." and then "60", keeping the
        // zero that belongs to the number.
        while (out.endsWith(QLatin1Char('0'))) {
            out.chop(1);
        }
        if (out.endsWith(QLatin1Char('.'))) {
            out.chop(1);
        }
    }
    return out;
}

std::optional<double> typedFrequency(const QString& typed, bool hertz)
{
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    const double hz = hertz ? value : 1.0 / value;
    // A value out of range is refused here, not clamped as on the slider: a typed period of 0.016
    // s is 62.5 Hz and gives none. A period of 0 becomes infinite and is refused too.
    if (!std::isfinite(hz) || hz < kMinHz || hz > kMaxHz) {
        return std::nullopt;
    }
    return hz;
}

} // namespace frequencyfield

namespace {

QString oneDecimal(const std::optional<double>& value)
{
    return value ? QString::number(*value, 'f', 1) : QString();
}

// A typed real: none for an empty text, an error for one that is no finite number.
struct TypedReal {
    bool valid = true;
    std::optional<double> value;
};

TypedReal typedReal(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return {false, std::nullopt};
    }
    return {true, value};
}

constexpr double kDefaultHysteresis = 0.1;

} // namespace

ParameterDraft ParameterDraft::from(const WyDeviceAttribute& a)
{
    ParameterDraft d;
    d.stableSample = a.stableSample;
    d.wyMaxSampleFreq = a.wyMaxSampleFreq;
    d.observeDisp = a.observeDisp;
    d.observeDispInterval = QString::number(a.observeDispInterval);
    // The type is copied as the device wrote it, so a type other than "mean" or "none" lasts until
    // setFilterOn replaces it.
    d.filterType = a.filter.type;
    d.minor = a.filter.args.minor;
    d.major = a.filter.args.major;
    d.sigmaXDirection = a.sigmaXDirection;
    d.sigmaYDirection = a.sigmaYDirection;
    d.wyBrightnessThr = a.wyBrightnessThr;
    d.reportEnvStatusInterval = a.reportEnvStatusInterval;
    d.thermostatEnabled = a.thermostat && a.thermostat->enabled;
    d.targetTemp = a.thermostat ? oneDecimal(a.thermostat->targetTemp) : QString();
    d.hysteresis = a.thermostat ? oneDecimal(a.thermostat->hysteresis) : QString();
    return d;
}

void ParameterDraft::setFilterOn(bool on)
{
    filterType = on ? QStringLiteral("mean") : QStringLiteral("none");
}

void ParameterDraft::setMinor(std::int64_t value)
{
    minor = value;
    // Keeps minor <= major by moving the other size. From 6 and 10, setMinor(12) gives 12 and 12,
    // and setMajor(4) after that gives 4 and 4. Writing the fields directly bypasses this.
    if (minor > major) {
        major = minor;
    }
}

void ParameterDraft::setMajor(std::int64_t value)
{
    major = value;
    if (major < minor) {
        minor = major;
    }
}

std::variant<ParameterProblem, Json> parameterChanges(
    const ParameterDraft& d, const WyDeviceAttribute& opened, bool advancedMode)
{
    // The upload interval: a whole number of 0 or more.
    bool intervalOk = false;
    const qlonglong interval = d.observeDispInterval.trimmed().toLongLong(&intervalOk);
    const bool intervalValid = intervalOk && interval >= 0;
    // An unreadable interval stops the save only while the field matters. Otherwise it is ignored,
    // and the key is left out further down.
    if (advancedMode && d.observeDisp && !intervalValid) {
        return ParameterProblem::uploadInterval;
    }

    const TypedReal target = typedReal(d.targetTemp);
    if (!target.valid) {
        return ParameterProblem::notANumber;
    }
    if (target.value && (*target.value < -20.0 || *target.value > 65.0)) {
        return ParameterProblem::targetTempRange;
    }
    const TypedReal hysteresis = typedReal(d.hysteresis);

    std::optional<Thermostat> thermostat;
    // With no thermostat on the device and nothing entered for one, this stays empty and equals
    // `opened`, so no thermostat is sent. If the device has one, a value is always built.
    if (opened.thermostat || d.thermostatEnabled || target.value || !d.hysteresis.trimmed().isEmpty()) {
        thermostat = Thermostat {d.thermostatEnabled, target.value, hysteresis.value.value_or(kDefaultHysteresis)};
    }
    const bool sendThermostat = thermostat != opened.thermostat;
    // An unreadable hysteresis was replaced by the default just above, so this check must come
    // before the value is put into the changes.
    if (sendThermostat && !hysteresis.valid) {
        return ParameterProblem::notANumber;
    }
    // The hysteresis can be dereferenced because value_or filled it when the thermostat was built.
    if (sendThermostat && thermostat && (*thermostat->hysteresis < 0.1 || *thermostat->hysteresis > 25.5)) {
        return ParameterProblem::hysteresisRange;
    }

    Json changes = Json::object();
    if (d.stableSample != opened.stableSample) {
        changes["stableSample"] = d.stableSample;
    }
    if (d.wyMaxSampleFreq != opened.wyMaxSampleFreq) {
        changes["wyMaxSampleFreq"] = d.wyMaxSampleFreq;
    }
    if (advancedMode && d.observeDisp != opened.observeDisp) {
        changes["observeDisp"] = d.observeDisp;
    }
    if (advancedMode && intervalValid && interval != opened.observeDispInterval) {
        changes["observeDispInterval"] = static_cast<std::int64_t>(interval);
    }
    // The filter is compared and sent as a whole: changing just the small window also sends the
    // type and the large window.
    const Filter filter {d.filterType, Args {d.minor, d.major}};
    if (filter != opened.filter) {
        changes["filter"] = filter.toJson();
    }
    if (d.sigmaXDirection != opened.sigmaXDirection) {
        changes["sigmaXDirection"] = d.sigmaXDirection;
    }
    if (d.sigmaYDirection != opened.sigmaYDirection) {
        changes["sigmaYDirection"] = d.sigmaYDirection;
    }
    if (d.wyBrightnessThr != opened.wyBrightnessThr) {
        changes["wyBrightnessThr"] = d.wyBrightnessThr;
    }
    if (d.reportEnvStatusInterval != opened.reportEnvStatusInterval) {
        changes["reportEnvStatusInterval"] = d.reportEnvStatusInterval;
    }
    if (sendThermostat && thermostat) {
        changes["thermostat"] = thermostat->toJson();
    }
    // An empty object means that nothing differs from the opened set.
    return changes;
}
