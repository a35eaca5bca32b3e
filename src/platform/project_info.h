#pragma once

// Monitoring projects on the platform: assets of type "MonitoringProject" whose
// attributes carry the details, the floor plans and the external alarm contacts.

#include "core/json.h"
#include "platform/alarm.h"
#include "platform/entity_id.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace brenmor_client {

class EntityQueryService;
class ThingsboardClient;

// One floor plan image of a project (an object of the "floorPlans" list). Strict types:
// a value of another JSON type fails the read (10.0 in an integer field too); absent or
// null gives nothing.
struct FloorPlan {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> floorLevel;
    std::optional<QString> imageResourceId;
    std::optional<QString> publicLink; // a path on the platform server
    std::optional<std::int64_t> imageWidth;
    std::optional<std::int64_t> imageHeight;
    std::optional<std::int64_t> scale;
    std::optional<QString> unit;
    std::optional<std::int64_t> displayOrder;

    bool operator==(const FloorPlan&) const = default;

    static FloorPlan fromJson(const Json& json);
    // All ten keys, nulls included.
    Json toJson() const;
};

// One external person to notify of a project's alarms (an object of the
// "externalAlarmContacts" list). Strict types as for floor plans.
struct AlarmContact {
    std::optional<std::int64_t> createdTime; // milliseconds since the epoch
    std::optional<QString> name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<bool> enabled;
    // Severity names in exact case; a text that names no severity fails the read, other
    // values are skipped; an empty result (or a value that is not a list) is nothing.
    std::optional<std::vector<AlarmSeverity>> alarmSeverities;
    std::optional<QString> id;

    static AlarmContact fromJson(const Json& json);
    // All seven keys, nulls included.
    Json toJson() const;

    // The project's contacts. Nothing stored gives an empty list; a failed request or
    // stored contacts that cannot be read fail (so that a later save does not replace
    // contacts it never saw).
    static QCoro::Task<std::vector<AlarmContact>> queryByAssetId(ThingsboardClient& client, AssetId assetId);
    // Writes the whole list to the server-scope attribute "externalAlarmContacts";
    // true when the platform took it. Never fails.
    static QCoro::Task<bool> save(ThingsboardClient& client, AssetId assetId, std::vector<AlarmContact> contacts);
};

struct ProjectInfo {
    AssetId id {QString()};
    QString name; // the asset's label; empty when it has none
    std::optional<QString> monitoringType;
    std::optional<QString> location;
    std::optional<std::vector<FloorPlan>> floorPlans;
    std::optional<std::vector<AlarmContact>> externalAlarmContacts;
    std::optional<QString> manager;
    std::optional<QString> managerPhone;
    std::optional<QString> description;
    std::optional<QString> projectCode;

    // The projects visible to the user, page by page (20 a page), each handed out as
    // soon as it is read. A failure is logged and ends the stream normally; projects
    // already handed out stay handed out. A caller that must tell a failed load from a
    // short list passes `failed`, which then holds the failure. Stop iterating to cancel.
    static QCoro::AsyncGenerator<ProjectInfo> loadProjects(
        EntityQueryService& service, std::shared_ptr<std::exception_ptr> failed = nullptr);
    // One project from its asset and attributes; request failures and a floor plan with
    // wrongly typed fields fail the call.
    static QCoro::Task<ProjectInfo> queryById(ThingsboardClient& client, AssetId assetId);
};

} // namespace brenmor_client
