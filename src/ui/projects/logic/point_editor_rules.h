#pragma once

#include "app/threshold/threshold_setting_controller.h"
#include "core/json.h"
#include "model/target.h"
#include "platform/device.h"
#include "platform/entity_id.h"
#include "platform/sys_dict_option.h"
#include "platform/telemetry_values.h"

#include <QCoroTask>

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace brenmor_client {
class ThingsboardClient;
}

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
// for another kind of value (logged with the point's id); an x or y that is there but
// not a number throws JsonReadError (the edit load fails rather than moving the point).
std::optional<std::pair<double, double>> readPointMarker(const Json& value, const QString& pointId);
// A marker coordinate as it is stored: clamped to 0..100, two decimals.
double markerCoordinate(double value);

// "Global" or "Local" exactly (after trimming); anything else is "Local".
QString readCoordinateSystem(const QString& text);

// The targets of a device's "targets" attribute: JSON text, an object holding
// "targets", or a list; elements that do not read are dropped. Sorted by trimmed,
// lower-cased id. Any other form gives none. What does not read is logged with the
// device's name.
std::vector<Target> readDeviceTargets(const Json& value, const QString& deviceName);

// The "Measures" binding's target key (channel.key, trimmed), or empty.
QString bindingTargetKey(const Json& additionalInfo);

// A device the editor offers: the record, the name shown and its "deviceName" label.
struct DeviceChoice {
    brenmor_client::Device device;
    QString displayName; // the label, else the trimmed record name
    QString label;
};

// The devices a project "Contains" whose type has metrics (`typesWithMetrics`, the type
// untrimmed) and whose display name is not empty, sorted by lower-cased display name.
// Failures of single devices skip them; a failed relation query gives none (logged).
QCoro::Task<std::vector<DeviceChoice>> loadDeviceChoices(
    brenmor_client::ThingsboardClient& client, brenmor_client::AssetId projectId, std::set<QString> typesWithMetrics);
// The device's "deviceName" attribute, trimmed; empty when absent or unreadable.
QCoro::Task<QString> loadDeviceLabel(brenmor_client::ThingsboardClient& client, QString deviceId);
// The targets of a device's "targets" attribute (readDeviceTargets); none on failure.
// `deviceName` (the record's name) names the device in the log.
QCoro::Task<std::vector<Target>> fetchDeviceTargets(
    brenmor_client::ThingsboardClient& client, QString deviceId, QString deviceName);

// What an edit of a point starts from.
struct PointEditData {
    std::optional<std::pair<double, double>> marker;
    std::optional<QString> targetId; // the binding's key over the stored "targetId"
    QString coordinateSystem = QStringLiteral("Local");
    std::vector<brenmor_client::AttributeKvEntry> entries; // for the threshold controller
    QString previousDeviceId; // the bound device; empty without a binding
    std::optional<brenmor_client::Device> device; // none when unbound or gone
    QStringList bindingFields;
};
// Reads the point's marker, target, coordinate system and thresholds in one request,
// then its first "Measures" binding and that device. Failures raise (the edit load
// fails as a whole), a marker coordinate that is not a number included.
QCoro::Task<PointEditData> loadPointEditData(
    brenmor_client::ThingsboardClient& client, brenmor_client::AssetId pointId, QStringList thresholdKeys);
