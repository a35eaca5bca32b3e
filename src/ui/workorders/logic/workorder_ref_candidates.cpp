/*
 * Turns an entity type into one platform query and the reply into rows for the reference picker.
 * loadWorkorderRefCandidates trims the search and the project id, chooses a row builder by type,
 * and passes the rows with the excluded ids to normaliseRefCandidates. Entities, users and alarms
 * are searched by the platform, while a project's points are loaded first and filtered here. A row
 * may be an empty optional; the builders do not test for that and leave it to the last step.
 */
#include "ui/workorders/logic/workorder_ref_candidates.h"

#include "platform/entity_query.h"
#include "platform/entity_query_service.h"
#include "platform/entity_relation.h"
#include "platform/monitoring_point.h"
#include "platform/thingsboard_client.h"
#include "platform/workorder_service.h"

using namespace brenmor_client;

namespace {

using Rows = std::vector<std::optional<WorkorderRefSelection>>;

// Expects trimmed text: only an empty string counts as no search, so a string of spaces would be
// sent as one.
std::optional<QString> searchOrNone(const QString& search)
{
    return search.isEmpty() ? std::nullopt : std::optional<QString>(search);
}

// The strings and the filter are taken by value because the coroutine goes on after the caller's
// expression has ended. The client is only a reference and has to outlive the wait.
QCoro::Task<Rows> entityRows(ThingsboardClient& client, std::shared_ptr<const EntityFilter> filter, QString entityType,
    QString sortKey, QString secondKey, QString search)
{
    EntityDataQuery query;
    query.entityFilter = std::move(filter);
    query.pageLink.pageSize = 50;
    query.pageLink.page = 0;
    query.pageLink.textSearch = searchOrNone(search);
    // The order decides what the page size cuts off: of 70 matches the first 50 by sortKey come
    // back, and the other 20 are reached only by a narrower search.
    query.pageLink.sortOrder
        = EntityDataSortOrder {EntityKey {EntityKeyType::ENTITY_FIELD, sortKey}, EntityDataSortOrderDirection::ASC};
    query.entityFields = std::vector<EntityKey> {
        EntityKey {EntityKeyType::ENTITY_FIELD, sortKey}, EntityKey {EntityKeyType::ENTITY_FIELD, secondKey}};
    QCoro::Task<PageData<EntityData>> asking = client.getEntityQueryService().findEntityDataByQuery(std::move(query));
    const PageData<EntityData> page = co_await std::move(asking);
    Rows rows;
    const bool device = entityType == QLatin1String("DEVICE");
    for (const EntityData& e : page.data) {
        const QString id = e.entityId.id();
        if (device) {
            // Devices are titled by name first, with the type as subtitle; a device with a blank
            // type shows its id there.
            rows.push_back(workorderRefSelectionFrom(id, entityType,
                firstNotBlank({e.field(QStringLiteral("name")), e.field(QStringLiteral("label"))}),
                firstNotBlank({e.field(QStringLiteral("type")), id})));
        } else {
            // Projects and points prefer the label to the name, the reverse of devices, and always
            // show the id as subtitle.
            rows.push_back(workorderRefSelectionFrom(id, entityType,
                firstNotBlank({e.field(QStringLiteral("label")), e.field(QStringLiteral("name"))}), id));
        }
    }
    co_return rows;
}

QCoro::Task<Rows> userRows(ThingsboardClient& client, QString search)
{
    QCoro::Task<NopPageData<WorkorderUserInfo>> asking
        = client.getWorkorderService().findDeptUsers(searchOrNone(search));
    const NopPageData<WorkorderUserInfo> page = co_await std::move(asking);
    Rows rows;
    for (const WorkorderUserInfo& u : page.items) {
        // Without an id there is nothing a reference could point to.
        if (u.userId.trimmed().isEmpty()) {
            continue;
        }
        // Only non-blank parts are collected, so a user with just a phone number gets that number
        // without a stray separator.
        QStringList contact;
        for (const auto& part : {u.email, u.phone}) {
            if (!part.value_or(QString()).trimmed().isEmpty()) {
                // A missing value was read as blank by the test above, so the optional holds a
                // value here.
                contact << part->trimmed();
            }
        }
        rows.push_back(workorderRefSelectionFrom(
            u.userId, QStringLiteral("USER"), u.label(), contact.join(QStringLiteral(" · "))));
    }
    co_return rows;
}

QCoro::Task<Rows> projectPointRows(ThingsboardClient& client, QString projectId, QString search)
{
    // This call takes no search text, which is why the matching is done below on the loaded
    // points.
    QCoro::Task<std::vector<MonitoringPoint>> loading
        = MonitoringPoint::loadPointsForProject(AssetId(projectId), client);
    const std::vector<MonitoringPoint> points = co_await std::move(loading);
    // Lowered once here and compared with lowered fields, so case does not matter: "A12" becomes
    // "a12" and finds a point labelled "PA123".
    const QString query = search.toLower();
    Rows rows;
    for (const MonitoringPoint& p : points) {
        const QString id = p.id.id();
        if (!query.isEmpty()) {
            // One matching field is enough. The id is among them, so a pasted id or a piece of one
            // finds its point.
            const bool hit = p.label.toLower().contains(query) || p.name.toLower().contains(query)
                || p.deviceName.value_or(QString()).toLower().contains(query) || id.toLower().contains(query);
            if (!hit) {
                continue;
            }
        }
        // The subtitle is the name of the point's device, or the point's id when there is no such
        // name.
        rows.push_back(workorderRefSelectionFrom(
            id, QStringLiteral("POINT"), firstNotBlank({p.label, p.name}), firstNotBlank({p.deviceName, id})));
    }
    co_return rows;
}

QCoro::Task<Rows> alarmRows(ThingsboardClient& client, const AppL10n* l10n, QString projectId, QString search)
{
    AlarmDataQuery query;
    // Starts at the project asset and follows its relations outwards; the alarms asked for are
    // those of the entities found that way.
    query.entityFilter = std::make_shared<RelationsQueryFilter>(
        EntityId(EntityType::ASSET, projectId), EntitySearchDirection::FROM, 1, false);
    query.pageLink.pageSize = 50;
    query.pageLink.page = 0;
    query.pageLink.textSearch = searchOrNone(search);
    // Newest first, so that the limit of 50 drops the oldest: of 80 alarms the 30 oldest are left
    // out.
    query.pageLink.sortOrder = EntityDataSortOrder {
        EntityKey {EntityKeyType::ALARM_FIELD, QStringLiteral("createdTime")}, EntityDataSortOrderDirection::DESC};
    // Cleared and acknowledged alarms are offered too, not just active ones.
    query.pageLink.statusList = {AlarmSearchStatus::ANY};
    for (const char* field : {"severity", "status", "originator", "createdTime", "type", "details"}) {
        query.alarmFields.push_back(EntityKey {EntityKeyType::ALARM_FIELD, QString::fromLatin1(field)});
    }
    QCoro::Task<PageData<AlarmData>> asking = client.getEntityQueryService().findAlarmDataByQuery(std::move(query));
    const PageData<AlarmData> page = co_await std::move(asking);
    Rows rows;
    for (const AlarmData& a : page.data) {
        // The alarm's own id is preferred; the row's entity id stands in when the alarm carries
        // none.
        const QString id = a.id ? a.id->id() : a.entityId.id();
        // l10n is dereferenced for each alarm, so a call for ALARM needs a non-null one. The other
        // types do not use it.
        rows.push_back(
            workorderRefSelectionFrom(id, QStringLiteral("ALARM"), a.type, workorderAlarmSubtitle(*l10n, a)));
    }
    co_return rows;
}

} // namespace

QCoro::Task<std::vector<WorkorderRefSelection>> loadWorkorderRefCandidates(ThingsboardClient& client,
    const AppL10n* l10n, QString entityType, std::optional<QString> projectId, QString search, QStringList excludedIds)
{
    // Trimming comes first because the builders test for an empty string only; a search of blanks
    // then lists everything the query allows.
    search = search.trimmed();
    const QString project = projectId.value_or(QString()).trimmed();
    Rows rows;
    if (entityType == QLatin1String("USER")) {
        QCoro::Task<Rows> loading = userRows(client, search);
        rows = co_await std::move(loading);
    } else if (entityType == QLatin1String("PROJECT")) {
        // Projects and points are both assets on the platform and are told apart by their asset
        // type, hence the type filter here and for points below.
        QCoro::Task<Rows> loading
            = entityRows(client, std::make_shared<AssetTypeFilter>(QStringList {QStringLiteral("MonitoringProject")}),
                entityType, QStringLiteral("label"), QStringLiteral("name"), search);
        rows = co_await std::move(loading);
    } else if (entityType == QLatin1String("POINT") && !project.isEmpty()) {
        QCoro::Task<Rows> loading = projectPointRows(client, project, search);
        rows = co_await std::move(loading);
    } else if (entityType == QLatin1String("POINT")) {
        // Reached only when the project id is blank, since the branch above takes points with a
        // project. The search then covers points of all projects.
        QCoro::Task<Rows> loading
            = entityRows(client, std::make_shared<AssetTypeFilter>(QStringList {QStringLiteral("MonitoringPoint")}),
                entityType, QStringLiteral("label"), QStringLiteral("name"), search);
        rows = co_await std::move(loading);
    } else if (entityType == QLatin1String("DEVICE")) {
        QCoro::Task<Rows> loading = entityRows(client, std::make_shared<EntityTypeFilter>(EntityType::DEVICE),
            entityType, QStringLiteral("name"), QStringLiteral("type"), search);
        rows = co_await std::move(loading);
    } else if (entityType == QLatin1String("ALARM") && !project.isEmpty()) {
        QCoro::Task<Rows> loading = alarmRows(client, l10n, project, search);
        rows = co_await std::move(loading);
    }
    // A type that matched no branch arrives here with no rows, so it raises no error.
    co_return normaliseRefCandidates(entityType, rows, excludedIds);
}
