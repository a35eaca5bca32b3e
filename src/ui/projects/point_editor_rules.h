#pragma once

#include "app/threshold/threshold_setting_controller.h"
#include "core/json.h"
#include "model/target.h"
#include "platform/sys_dict_option.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <vector>

// The readers and rules of the monitoring-point editor that need no display.

// The enabled metrics of the dictionary "monitoring-metric" (code trimmed, the first
// option of a code wins, code and label both the code) and, per device type named in an
// option's metadata, that type's metrics in dictionary order.
struct EnabledMetrics {
    std::vector<ThresholdMetric> metrics;
    std::map<QString, std::vector<ThresholdMetric>> byDeviceType;
};
EnabledMetrics enabledMetrics(const std::vector<brenmor_client::SysDictOption>& options);

// The selected codes in the device's dictionary order (never in the order ticked).
QStringList orderedMetricCodes(const std::vector<ThresholdMetric>& deviceMetrics, const std::set<QString>& selected);

// A camera model the client knows (its type trimmed, case-blind): it has targets.
bool isCameraDevice(const QString& deviceType);

// The marker of "floorPlanMarker" (an object or JSON text holding one): x and y clamped
// to 0..100 and rounded half away from zero to two decimals, 10 when absent. Nothing
// for another kind of value; an x or y that is there but not a number throws
// JsonReadError (the edit load fails rather than moving the point).
std::optional<std::pair<double, double>> readPointMarker(const Json& value);
// A marker coordinate as it is stored: clamped to 0..100, two decimals.
double markerCoordinate(double value);

// "Global" or "Local" exactly (after trimming); anything else is "Local".
QString readCoordinateSystem(const QString& text);

// The targets of a device's "targets" attribute: JSON text, an object holding
// "targets", or a list; elements that do not read are dropped. Sorted by trimmed,
// lower-cased id. Any other form gives none.
std::vector<Target> readDeviceTargets(const Json& value);

// The "Measures" binding's target key (channel.key, trimmed), or empty.
QString bindingTargetKey(const Json& additionalInfo);
