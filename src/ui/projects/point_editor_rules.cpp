/*
 * Turns loosely shaped device, dictionary and floor plan data into plain values for editing a
 * monitoring point. The functions share no state and can be called in any order; the metric lists
 * grouped by device type have the form that the code-ordering function takes. The JSON readers
 * accept either a parsed value or text holding one, and mostly answer unusable input with an empty
 * result.
 */
#include "ui/projects/point_editor_rules.h"

#include "core/log.h"
#include "model/device_spec.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

EnabledMetrics enabledMetrics(const std::vector<brenmor_client::SysDictOption>& options)
{
    EnabledMetrics result;
    std::set<QString> seen;
    for (const auto& option : options) {
        if (!option.enabled) {
            continue;
        }
        const QString code = option.code.trimmed();
        if (code.isEmpty()) {
            continue;
        }
        const ThresholdMetric metric {code, code};
        // The same code twice adds one metric, but the repeated option still goes on to the device
        // type step below, so its types are counted too.
        if (seen.insert(code).second) {
            result.metrics.push_back(metric);
        }
        if (!option.metadata || !option.metadata->deviceTypes) {
            continue;
        }
        for (const auto& type : *option.metadata->deviceTypes) {
            auto& list = result.byDeviceType[type];
            // Two options with the same code may name the same type, so each type's list is
            // checked for the code before adding.
            const bool known
                = std::any_of(list.begin(), list.end(), [&](const ThresholdMetric& m) { return m.code == code; });
            if (!known) {
                list.push_back(metric);
            }
        }
    }
    return result;
}

QStringList orderedMetricCodes(const std::vector<ThresholdMetric>& deviceMetrics, const std::set<QString>& selected)
{
    QStringList codes;
    for (const auto& metric : deviceMetrics) {
        // A selected code that the device type does not offer is left out, because the loop walks
        // the device's metrics.
        if (selected.count(metric.code) != 0 && !codes.contains(metric.code)) {
            codes << metric.code;
        }
    }
    return codes;
}

bool isCameraDevice(const QString& deviceType)
{
    return DeviceSpec::isKnownModel(deviceType.trimmed());
}

double markerCoordinate(double value)
{
    // Clamping comes before rounding: 120 gives 100, and 33.336 becomes 3333.6, then 3334, then
    // 33.34.
    const double clamped = std::clamp(value, 0.0, 100.0);
    return std::round(clamped * 100.0) / 100.0;
}

std::optional<std::pair<double, double>> readPointMarker(const Json& value)
{
    Json marker = value;
    if (value.is_string()) {
        try {
            marker = parseJson(value.get<std::string>());
        } catch (const JsonReadError&) {
            return std::nullopt;
        }
    }
    if (!marker.is_object()) {
        return std::nullopt;
    }
    // The default of 10 covers a missing key and an explicit null; the exception for a non-number
    // leaves the whole function, so no half-read marker is returned.
    const auto coordinate = [&marker](const char* key) {
        auto it = marker.find(key);
        if (it == marker.end() || it->is_null()) {
            return 10.0;
        }
        if (!it->is_number()) {
            throw JsonReadError(std::string("floorPlanMarker.") + key, "not a number");
        }
        return markerCoordinate(it->get<double>());
    };
    const double x = coordinate("x");
    const double y = coordinate("y");
    return std::make_pair(x, y);
}

QString readCoordinateSystem(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed == QStringLiteral("Global") ? trimmed : QStringLiteral("Local");
}

std::vector<Target> readDeviceTargets(const Json& value)
{
    Json list = value;
    if (value.is_string()) {
        try {
            list = parseJson(value.get<std::string>());
        } catch (const JsonReadError& e) {
            debugLog(QStringLiteral("Device targets are not JSON: ") + toQString(e.reason()));
            return {};
        }
    }
    // An object without "targets" yields a null value here, which the array check below turns into
    // an empty result.
    if (list.is_object()) {
        list = list.value("targets", Json());
    }
    if (!list.is_array()) {
        return {};
    }
    std::vector<Target> targets;
    for (const Json& element : list) {
        if (!element.is_object()) {
            debugLog(QStringLiteral("A device target is not an object"));
            continue;
        }
        // The try block sits inside the loop so that one unreadable element costs only itself.
        try {
            targets.push_back(Target::fromJson(element));
        } catch (const JsonReadError& e) {
            debugLog(QStringLiteral("A device target does not read: ") + toQString(e.path()) + QStringLiteral(": ")
                + toQString(e.reason()));
        }
    }
    // A stable sort keeps the source order of ids that compare equal, such as "A1" and " a1".
    std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) {
        return a.targetId.trimmed().toLower() < b.targetId.trimmed().toLower();
    });
    return targets;
}

QString bindingTargetKey(const Json& additionalInfo)
{
    if (!additionalInfo.is_object()) {
        return {};
    }
    auto channel = additionalInfo.find("channel");
    if (channel == additionalInfo.end() || !channel->is_object()) {
        return {};
    }
    auto key = channel->find("key");
    if (key == channel->end() || !key->is_string()) {
        return {};
    }
    return toQString(key->get<std::string>()).trimmed();
}
