/*
 * Derives the texts and id lists of the work order detail page from a WorkorderView, and reads
 * from the platform what the view lacks. loadRelatedRefDisplays() fills a map keyed by
 * workorderDisplayKey(), while workorderUsersById() gives the people; the title and subtitle
 * functions then look entities up in one or the other by type. Event texts are built in steps: the
 * actor's display and the event's details are made first and then joined into compact lines. Ids
 * are trimmed before they are compared or used as keys, so both sides of a lookup have to go
 * through these helpers.
 */
#include "ui/workorders/logic/workorder_detail_rules.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/platform_error_text.h"
#include "core/log.h"
#include "core/path_component.h"
#include "platform/asset.h"
#include "platform/asset_service.h"
#include "platform/attribute_service.h"
#include "platform/device.h"
#include "platform/device_service.h"
#include "platform/thingsboard_client.h"
#include "platform/thingsboard_error.h"
#include "platform/value_helpers.h"

#include <QRegularExpression>

#include <map>

using namespace brenmor_client;

namespace {

const QString kRelated = QStringLiteral("RELATED");
const QString kSeparator = QStringLiteral(" · ");

// Wraps a plain string so that it can stand beside std::nullopt in a conditional or in a list for
// firstNotBlank().
std::optional<QString> opt(const QString& text)
{
    return text;
}

} // namespace

// Type "DEVICE" with id " 42 " gives "DEVICE:42". The type is part of the key, so equal ids of two
// types stay apart; the type itself is not trimmed.
QString workorderDisplayKey(const QString& entityType, const QString& entityId)
{
    return entityType + QLatin1Char(':') + entityId.trimmed();
}

QHash<QString, WorkorderUserInfo> workorderUsersById(const WorkorderView& detail)
{
    QHash<QString, WorkorderUserInfo> users;
    // Collaborators come second and insert() replaces, so for someone in both lists the
    // collaborator entry is kept. Blank ids are left out, as they would all share one key.
    for (const auto* list : {&detail.assignees, &detail.collaborators}) {
        for (const WorkorderUserInfo& u : *list) {
            const QString id = u.userId.trimmed();
            if (!id.isEmpty()) {
                users.insert(id, u);
            }
        }
    }
    // The creator only fills a gap: an entry from the lists above is not overwritten.
    if (detail.creator) {
        const QString id = detail.creator->userId.trimmed();
        if (!id.isEmpty() && !users.contains(id)) {
            users.insert(id, *detail.creator);
        }
    }
    return users;
}

// People are looked up in the users and all other types in the loaded displays. An entity that is
// unknown, or whose texts are all blank, is shown by its id as given, so a row gets a title even
// before the displays have been loaded.
QString workorderEntityDisplayTitle(const QHash<QString, WorkorderUserInfo>& users, const WorkorderDisplayMap& displays,
    const QString& entityType, const QString& entityId)
{
    std::optional<QString> title;
    if (entityType == QLatin1String("USER")) {
        const auto it = users.constFind(entityId.trimmed());
        if (it != users.constEnd()) {
            title = firstNotBlank({it->displayName, it->userName, it->email, it->phone});
        }
    } else {
        const auto it = displays.constFind(workorderDisplayKey(entityType, entityId));
        title = firstNotBlank({it != displays.constEnd() ? opt(it->title) : std::nullopt, opt(entityId)});
    }
    return title.value_or(entityId);
}

QString workorderEntityDisplaySubtitle(const QHash<QString, WorkorderUserInfo>& users,
    const WorkorderDisplayMap& displays, const QString& entityType, const QString& entityId)
{
    if (entityType == QLatin1String("USER")) {
        const auto it = users.constFind(entityId.trimmed());
        if (it == users.constEnd()) {
            return {};
        }
        QStringList parts;
        // Blank parts are skipped before joining, so a user with only a phone gets that phone
        // without a separator.
        for (const auto& part : {it->email, it->phone}) {
            if (part && !part->trimmed().isEmpty()) {
                parts << part->trimmed();
            }
        }
        return parts.join(kSeparator);
    }
    const auto it = displays.constFind(workorderDisplayKey(entityType, entityId));
    return it != displays.constEnd() ? it->subtitle.value_or(QString()) : QString();
}

// An entity without a subtitle of its own, such as one whose display is not loaded, shows its role
// and type instead.
QString workorderRefCellSubtitle(const AppL10n& l10n, const QHash<QString, WorkorderUserInfo>& users,
    const WorkorderDisplayMap& displays, const WorkorderEntityRef& ref)
{
    const QString subtitle = workorderEntityDisplaySubtitle(users, displays, ref.entityType, ref.entityId);
    if (!subtitle.isEmpty()) {
        return subtitle;
    }
    return workorderRefRoleLabel(l10n, ref.refRole) + kSeparator + workorderEntityTypeLabel(l10n, ref.entityType);
}

std::optional<AlarmInfo> workorderRelatedAlarmById(const QString& id, const WorkorderView& detail)
{
    const QString wanted = id.trimmed();
    // Without this a blank id would match an alarm whose own id is blank.
    if (wanted.isEmpty()) {
        return std::nullopt;
    }
    for (const AlarmInfo& alarm : detail.relatedAlarms) {
        if (alarm.id && alarm.id->id().trimmed() == wanted) {
            return alarm;
        }
    }
    return std::nullopt;
}

QString workorderCreatorId(const WorkorderView& detail)
{
    // createdBy is consulted only when the detail carries no creator record.
    if (detail.creator) {
        return detail.creator->userId.trimmed();
    }
    return detail.workorder.createdBy.value_or(QString()).trimmed();
}

QStringList workorderRefIds(const WorkorderView& detail, const QString& role, const QString& entityType)
{
    QStringList ids;
    for (const WorkorderEntityRef& ref : detail.refs) {
        const QString id = ref.entityId.trimmed();
        // Keeps the first occurrence of an id, in the order of the references: " a", "b", "a"
        // gives "a", "b".
        if (ref.refRole == role && ref.entityType == entityType && !id.isEmpty() && !ids.contains(id)) {
            ids << id;
        }
    }
    return ids;
}

// Those who cannot be chosen as collaborators: the present ones and the creator, who is added last
// and only once.
QStringList workorderExcludedCollaboratorIds(const WorkorderView& detail)
{
    QStringList ids = workorderRefIds(detail, QStringLiteral("COLLABORATOR"), QStringLiteral("USER"));
    const QString creator = workorderCreatorId(detail);
    if (!creator.isEmpty() && !ids.contains(creator)) {
        ids << creator;
    }
    return ids;
}

// The reference and the detail are taken by value because the coroutine keeps running after the
// caller's loop has moved on. The client and the texts are held by reference and must outlive the
// task. Only a blank id gives no display; any other id gets at least a row showing the id.
QCoro::Task<std::optional<WorkorderRefSelection>> loadRelatedRefDisplay(
    ThingsboardClient& client, const AppL10n& l10n, WorkorderEntityRef ref, WorkorderView detail)
{
    const QString id = ref.entityId.trimmed();
    const QString type = ref.entityType;
    if (id.isEmpty()) {
        co_return std::nullopt;
    }
    const bool platformEntity
        = type == QLatin1String("PROJECT") || type == QLatin1String("POINT") || type == QLatin1String("DEVICE");
    // An id of another form is not sent to the platform at all. Alarm ids skip this check, since
    // alarms are looked up in the detail without a request.
    if (platformEntity && !isPlatformEntityId(id)) {
        co_return workorderRefSelectionFrom(id, type, std::nullopt, id); // as for an entity not found
    }
    try {
        if (type == QLatin1String("PROJECT") || type == QLatin1String("POINT")) {
            QCoro::Task<std::optional<Asset>> reading = client.getAssetService().getAsset(id);
            const std::optional<Asset> asset = co_await std::move(reading);
            // Assets prefer the label over the name, while devices below prefer the name over the
            // label.
            co_return workorderRefSelectionFrom(
                id, type, asset ? firstNotBlank({asset->label, asset->name}) : std::nullopt, id);
        }
        if (type == QLatin1String("DEVICE")) {
            QCoro::Task<std::optional<Device>> reading = client.getDeviceService().getDevice(id);
            const std::optional<Device> device = co_await std::move(reading);
            const std::optional<QString> title = device ? firstNotBlank({device->name, device->label}) : std::nullopt;
            // A device's subtitle is its type, or its id when the device was not found or has no
            // type.
            const QString subtitle = device && !device->type.isEmpty() ? device->type : id;
            co_return workorderRefSelectionFrom(id, type, title, subtitle);
        }
        if (type == QLatin1String("ALARM")) {
            // Taken from the alarms that came with the detail; one that is not among them is shown
            // by its id as both title and subtitle.
            const std::optional<AlarmInfo> alarm = workorderRelatedAlarmById(id, detail);
            if (!alarm) {
                co_return workorderRefSelectionFrom(id, type, id, id);
            }
            co_return workorderRefSelectionFrom(id, type, alarm->type, workorderAlarmSubtitle(l10n, *alarm));
        }
        co_return workorderRefSelectionFrom(id, type, id);
    } catch (...) {
        // The failure ends here and the row falls back to its id, so one unreadable entity does
        // not stop loadRelatedRefDisplays() from returning the others.
        debugLog(QStringLiteral("加载工单关联实体显示失败(") + type + QLatin1Char(':') + id + QStringLiteral("): ")
            + platformErrorText(std::current_exception()) + QLatin1Char('\n'));
    }
    co_return workorderRefSelectionFrom(id, type, id);
}

QCoro::Task<WorkorderDisplayMap> loadRelatedRefDisplays(
    ThingsboardClient& client, const AppL10n& l10n, WorkorderView detail)
{
    // Every display starts at once; they are awaited together in list order.
    std::vector<QCoro::Task<std::optional<WorkorderRefSelection>>> loads;
    for (const WorkorderEntityRef& ref : detail.refs) {
        // References in other roles, such as collaborators, get no entry in the map.
        if (ref.refRole == kRelated) {
            loads.push_back(loadRelatedRefDisplay(client, l10n, ref, detail));
        }
    }
    WorkorderDisplayMap displays;
    for (auto& load : loads) {
        const std::optional<WorkorderRefSelection> display = co_await std::move(load);
        if (display) {
            // Two references to the same entity share a key, and the later display replaces the
            // earlier one.
            displays.insert(workorderDisplayKey(display->entityType, display->id), *display);
        }
    }
    co_return displays;
}

bool isPlatformEntityId(const QString& id)
{
    // Takes 36 characters in groups of 8-4-4-4-12 hexadecimal digits, in either case, and does not
    // trim. \A and \z tie the match to the very ends of the text; with $ an id followed by a line
    // break would pass too.
    static const QRegularExpression uuid(
        QStringLiteral("\\A[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\z"));
    return uuid.match(id).hasMatch();
}

// Goes from the platform's device to the id the device itself uses, which is stored there as an
// attribute. An id of the wrong form, or a missing or refused attribute, gives no target; a failed
// request throws to the caller, as nothing is caught here.
QCoro::Task<std::optional<WorkorderDeviceTarget>> resolveWorkorderDevice(
    ThingsboardClient& client, QString platformDeviceId)
{
    if (!isPlatformEntityId(platformDeviceId)) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<Device>> reading = client.getDeviceService().getDevice(platformDeviceId);
    const std::optional<Device> device = co_await std::move(reading);
    // When the device is not found or carries no id, the attributes are still asked for under the
    // id that was passed in.
    const EntityId entity = device && device->id ? EntityId(*device->id) : EntityId(DeviceId(platformDeviceId));
    QCoro::Task<std::vector<AttributeKvEntry>> asking = client.getAttributeService().getAttributeKvEntries(
        entity, {QStringLiteral("deviceId"), QStringLiteral("deviceName")});
    const std::vector<AttributeKvEntry> entries = co_await std::move(asking);
    std::map<QString, QString> values;
    for (const AttributeKvEntry& entry : entries) {
        // If a key comes more than once, the last entry counts.
        values.insert_or_assign(entry.getKey(), kvValueText(entry.getValue()));
    }
    // A missing key gives no value, so the name below can fall through to its next source.
    const auto value = [&values](const char* key) -> std::optional<QString> {
        const auto it = values.find(QString::fromLatin1(key));
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    const QString uuid = value("deviceId").value_or(QString()).trimmed();
    if (uuid.isEmpty()) {
        co_return std::nullopt;
    }
    // The device's own id becomes its local key and folder name.
    if (!isSafePathComponent(uuid)) {
        // Logs at most 64 characters, however long the received value is.
        debugLog(QStringLiteral("Refused device id from the platform: ") + uuid.left(64));
        co_return std::nullopt;
    }
    WorkorderDeviceTarget target;
    target.deviceUuid = uuid;
    target.entityId = entity.id();
    // The first text that is not blank wins: the deviceName attribute, the device's label, its
    // name, then the id. The id was found not to be empty above, so the target always has a name.
    target.name = firstNotBlank({value("deviceName"), device ? device->label : std::nullopt,
                                    device ? std::optional<QString>(device->name) : std::nullopt, uuid})
                      .value_or(uuid);
    co_return target;
}

// Shown in the machine's time zone: 22:30 UTC reads 00:30 of the next day at UTC+2. An invalid
// time gives an empty text.
QString workorderTimeText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Name, email and phone are each chosen on their own, the event's actor before the known user, so
// a name from one can stand beside a phone from the other.
QString workorderEventActorDisplay(const WorkorderEvent& event, const QHash<QString, WorkorderUserInfo>& users)
{
    std::optional<WorkorderUserInfo> known;
    const QString actorId = event.actorUserId.value_or(QString()).trimmed();
    if (!actorId.isEmpty()) {
        const auto it = users.constFind(actorId);
        if (it != users.constEnd()) {
            known = *it;
        }
    }
    // Where the platform sends only the actor's id, the name of that user among the
    // work order's people stands for it.
    const std::optional<QString> name
        = firstNotBlank({event.actor ? std::optional<QString>(event.actor->label()) : std::nullopt,
            known ? std::optional<QString>(known->label()) : std::nullopt, event.actorUserId});
    // Only when the event has no usable name and no actor id either; workorderCompactEventLines()
    // then leaves the operator out.
    if (!name) {
        return {};
    }
    // Reads one field through a member pointer, or gives none when there is no such user.
    const auto field = [](const std::optional<WorkorderUserInfo>& u, auto member) -> std::optional<QString> {
        return u ? (*u).*member : std::nullopt;
    };
    QStringList contact;
    if (auto email
        = firstNotBlank({field(event.actor, &WorkorderUserInfo::email), field(known, &WorkorderUserInfo::email)})) {
        contact << *email;
    }
    if (auto phone
        = firstNotBlank({field(event.actor, &WorkorderUserInfo::phone), field(known, &WorkorderUserInfo::phone)})) {
        contact << *phone;
    }
    if (contact.isEmpty()) {
        return *name;
    }
    // With name N, email E and phone P this gives "N(E/P)", and with the phone alone "N(P)".
    return *name + QLatin1Char('(') + contact.join(QLatin1Char('/')) + QLatin1Char(')');
}

// Lists what the event changed in a fixed order: status, entity, title, description, type. Blank
// fields are left out, so an event that carries none of them gives an empty list.
std::vector<WorkorderEventDetail> workorderEventDetails(const AppL10n& l10n, const WorkorderEvent& event,
    const std::function<QString(const QString& type, const QString& id)>& entityTitle)
{
    std::vector<WorkorderEventDetail> details;
    const auto present = [](const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); };
    if (present(event.toStatus)) {
        details.push_back({l10n.woSectionStatus(), workorderStatusLabel(l10n, event.toStatus->trimmed())});
    }
    if (present(event.entityId)) {
        const QString type = event.entityType.value_or(QString()).trimmed();
        // An entity without a type keeps an empty label, and its value is still shown.
        const QString label = type.isEmpty() ? QString() : workorderEntityTypeLabel(l10n, type);
        QString value;
        // The name sent with the event comes before a lookup by id.
        if (event.targetUser && !event.targetUser->label().trimmed().isEmpty()) {
            value = event.targetUser->label().trimmed();
        } else {
            // The callback may be empty, and calling an empty std::function would throw, so the
            // plain id stands in for it.
            value = entityTitle ? entityTitle(type, *event.entityId) : *event.entityId;
        }
        details.push_back({label, value});
    }
    if (present(event.updateTitle)) {
        details.push_back({l10n.woSectionTitle(), *event.updateTitle});
    }
    if (present(event.updateDescription)) {
        details.push_back({l10n.woSectionDescription(), *event.updateDescription});
    }
    if (present(event.updateWorkorderType)) {
        details.push_back({l10n.woSectionType(), workorderTypeLabel(l10n, event.updateWorkorderType->trimmed())});
    }
    return details;
}

QStringList workorderCompactEventLines(const AppL10n& l10n, const WorkorderEvent& event,
    const std::vector<WorkorderEventDetail>& details, const QString& actorDisplay)
{
    QStringList meta;
    if (!actorDisplay.isEmpty()) {
        meta << l10n.woSectionOperator() + QStringLiteral(": ") + actorDisplay;
    }
    if (event.createTime) {
        meta << workorderTimeText(*event.createTime);
    }
    // An event without details still gets one line, holding the operator and the time; with
    // neither of them that line is empty.
    if (details.empty()) {
        return {meta.join(kSeparator)};
    }
    QStringList lines;
    for (const WorkorderEventDetail& d : details) {
        // The operator and time are repeated on every line: details A and B with meta M give "A ·
        // M" and "B · M".
        lines << (QStringList {d.text()} + meta).join(kSeparator);
    }
    return lines;
}

QString workorderCommentSubtitle(const AppL10n& l10n, const WorkorderEvent& event)
{
    QString text = workorderEventTypeLabel(l10n, event.eventType);
    if (event.createTime) {
        text += kSeparator + workorderTimeText(*event.createTime);
    }
    return text;
}

// A text of spaces only counts as no text. With an attachment the request then goes with its
// comment left unset, and without one there is nothing to send and no request is made.
std::optional<WorkorderCommentRequest> workorderCommentRequest(
    const QString& text, const std::optional<WorkorderAttachmentRequest>& attachment)
{
    const QString comment = text.trimmed();
    if (comment.isEmpty() && !attachment) {
        return std::nullopt;
    }
    WorkorderCommentRequest request;
    if (!comment.isEmpty()) {
        request.comment = comment;
    }
    request.attachment = attachment;
    return request;
}
