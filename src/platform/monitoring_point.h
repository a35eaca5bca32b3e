#pragma once

// Monitoring points on the platform: assets of type "MonitoringPoint" that a project
// "Contains", fed by devices that "Measure" them.

#include "platform/entity_id.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace brenmor_client {

class TbClientService;
class ThingsboardClient;

// One device feeding a point: the "Measures" relation's source and its channel binding.
struct MonitoringPointDeviceBinding {
    DeviceId deviceId {QString()};
    QString key; // channel.key; empty when absent
    QStringList fields; // channel.fields, or device.fields when there is no channel

    bool operator==(const MonitoringPointDeviceBinding&) const = default;
};

struct MonitoringPoint {
    AssetId id {QString()};
    QString name;
    QString label; // the asset's label, trimmed; its name when the label is blank
    std::optional<QString> deviceName;
    QStringList fields; // the metric keys of the point
    std::int64_t createdTime = 0;

    bool operator==(const MonitoringPoint&) const = default;

    // Nothing when the asset is missing or not a "MonitoringPoint"; any failure is
    // logged and gives nothing. The device name comes from "deviceLabel", else
    // "deviceName", else the bound device, else the first measuring device.
    static QCoro::Task<std::optional<MonitoringPoint>> loadPoint(EntityId pointId, TbClientService& service);
    static QCoro::Task<std::optional<MonitoringPoint>> loadPoint(EntityId pointId, ThingsboardClient& client);
    // The points a project "Contains", loaded at once, sorted by label (case-blind);
    // failures of single points drop them, a failed relation query fails the call.
    static QCoro::Task<std::vector<MonitoringPoint>> loadPointsForProject(AssetId projectId, TbClientService& service);
    static QCoro::Task<std::vector<MonitoringPoint>> loadPointsForProject(AssetId projectId, ThingsboardClient& client);
    // The devices that "Measure" the point with their bindings; a relation that cannot be
    // read is logged and skipped, a failed relation query fails the call.
    static QCoro::Task<std::vector<MonitoringPointDeviceBinding>> loadDevicesFormMonitoringPoint(
        AssetId pointId, TbClientService& service);
    static QCoro::Task<std::vector<MonitoringPointDeviceBinding>> loadDevicesFormMonitoringPoint(
        AssetId pointId, ThingsboardClient& client);
};

} // namespace brenmor_client
