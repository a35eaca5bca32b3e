/*
 * Turns plain work-order values into decisions and request objects, without widgets or network
 * calls. The pieces build on one another: role lists and user ids become a WorkorderRights, whose
 * flags then select the statuses a user is offered; a draft is normalised before an edited form is
 * compared with it; one predicate decides both what the collapsed history shows and whether it can
 * be expanded. The functions keep no state between calls, so they can be called in any order.
 * Refused input comes back as a problem value, an empty optional or false.
 */
#include "ui/workorders/logic/workorder_rules.h"

#include "core/path_component.h"
#include "platform/user.h"

#include <algorithm>

using namespace brenmor_client;

namespace {

// Only the user's roles are trimmed and lower-cased; the wanted names are compared as written, so
// an entry with a capital letter would never match.
bool hasRole(const QStringList& roles, std::initializer_list<const char*> wanted)
{
    for (const QString& role : roles) {
        const QString r = role.trimmed().toLower();
        for (const char* w : wanted) {
            if (r == QLatin1String(w)) {
                return true;
            }
        }
    }
    return false;
}

// The list's ids are trimmed here but `userId` is not, so the caller trims it first. The empty
// test keeps a user without an id from matching an entry whose id is blank.
bool listsUser(const std::vector<WorkorderUserInfo>& users, const QString& userId)
{
    return !userId.isEmpty() && std::any_of(users.begin(), users.end(), [&](const WorkorderUserInfo& u) {
        return u.userId.trimmed() == userId;
    });
}

const QString kComment = QStringLiteral("COMMENT");

} // namespace

WorkorderStatusArgs workorderStatusArgs(const std::optional<QString>& statusFilter)
{
    // An empty optional is unequal to the text, so "no filter" falls through to the last return
    // and leaves both arguments unset.
    if (statusFilter == kUnclosedFilter) {
        return {std::nullopt,
            QStringList {QStringLiteral("OPEN"), QStringLiteral("PROCESSING"), QStringLiteral("WAIT_ACCEPTANCE")}};
    }
    return {statusFilter, std::nullopt};
}

std::optional<QString> workorderFilterValue(const QString& chosen)
{
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen;
}

std::optional<QString> changedSearchText(const QString& typed, const QString& applied)
{
    const QString text = typed.trimmed();
    // An emptied search box still counts as a change: with "pump" applied, "  " returns an empty
    // text, not nullopt, and so clears the search.
    if (text == applied) {
        return std::nullopt;
    }
    return text;
}

bool workorderListHasNext(int key, std::int64_t total)
{
    // Pages count from 0: page 0 with a total of 20 gives 20 < 20, no next page, while a total of
    // 21 gives one. The cast comes before the arithmetic so that a large key cannot overflow an
    // int.
    return (std::int64_t(key) + 1) * 20 < total;
}

bool hasWorkorderAdminRole(const QStringList& roles)
{
    return hasRole(roles, {"nop-admin", "qor-platform-admin", "qor-vendor-maintainer"});
}

// Every role of the administrator list stands here too, so an administrator is also a manager.
// Keep it so when adding a role: assigneeRight() looks at the manager flag alone.
bool hasWorkorderManagerRole(const QStringList& roles)
{
    return hasRole(roles,
        {"qor-region-admin", "qor-dealer-admin", "qor-customer-admin", "qor-region-maintainer", "qor-vendor-maintainer",
            "qor-platform-admin", "nop-admin"});
}

QString workorderUserLabels(const std::vector<WorkorderUserInfo>& users)
{
    QStringList labels;
    for (const WorkorderUserInfo& u : users) {
        const QString label = u.label();
        if (!label.isEmpty()) {
            labels << label;
        }
    }
    return labels.join(QStringLiteral("、"));
}

QStringList WorkorderRights::offeredStatuses() const
{
    QStringList offered;
    if (isAdministrator) {
        offered = workorderStatusCodes();
    } else if (edit()) {
        offered << QStringLiteral("OPEN") << QStringLiteral("CLOSED");
    }
    // Added on top of the branch above, not instead of it: a creator who is also an assignee gets
    // all four codes. For an administrator these two are then listed twice.
    if (isAssignee || isManager) {
        offered << QStringLiteral("PROCESSING") << QStringLiteral("WAIT_ACCEPTANCE");
    }
    // Walking the fixed code list restores its order and drops the duplicates, since each code is
    // tested once.
    QStringList ordered;
    for (const QString& code : workorderStatusCodes()) {
        if (offered.contains(code)) {
            ordered << code;
        }
    }
    return ordered;
}

bool WorkorderRights::showsStatusDropdown(const QString& currentStatus) const
{
    if (!act()) {
        return false;
    }
    const QStringList offered = offeredStatuses();
    return std::any_of(offered.begin(), offered.end(), [&](const QString& s) { return s != currentStatus; });
}

QStringList WorkorderRights::statusOptions(const QString& currentStatus) const
{
    const QStringList offered = offeredStatuses();
    QStringList options;
    for (const QString& code : workorderStatusCodes()) {
        // The current status stays among the options even when the user may not choose it. An
        // assignee without the edit right sees "OPEN" beside "PROCESSING" and "WAIT_ACCEPTANCE"
        // while the order is open.
        if (code == currentStatus || offered.contains(code)) {
            options << code;
        }
    }
    return options;
}

WorkorderRights workorderRights(const std::optional<User>& user, const Workorder& workorder,
    const std::optional<WorkorderUserInfo>& creator, const std::vector<WorkorderUserInfo>& assignees,
    const std::vector<WorkorderUserInfo>& collaborators)
{
    WorkorderRights rights;
    // Without a user the default flags stand, so no right is granted.
    if (!user) {
        return rights;
    }
    const QString userId = user->userId.value_or(QString()).trimmed();
    // createdBy counts only when there is no creator record. Both ids are trimmed before they are
    // compared below.
    const QString creatorId = (creator ? creator->userId : workorder.createdBy.value_or(QString())).trimmed();
    const QStringList roles = user->roles.value_or(QStringList());
    rights.isCreator = !userId.isEmpty() && userId == creatorId;
    rights.isCollaborator = listsUser(collaborators, userId);
    rights.isAssignee = listsUser(assignees, userId);
    rights.isAdministrator = hasWorkorderAdminRole(roles);
    rights.isManager = hasWorkorderManagerRole(roles);
    return rights;
}

WorkorderSaveDraft WorkorderSaveDraft::normalised() const
{
    // Starts from a full copy so that the references travel along unchanged; only the three texts
    // are replaced.
    WorkorderSaveDraft d = *this;
    d.title = title.trimmed();
    d.description = description.trimmed();
    d.workorderType = workorderType.trimmed().isEmpty() ? QStringLiteral("GENERAL") : workorderType.trimmed();
    return d;
}

// The description stays empty, so workorderCreateRequest() refuses this draft until the user has
// written one. An alarm without an id still gives a title, but no reference.
WorkorderSaveDraft workorderDraftFromAlarm(const AlarmInfo& alarm)
{
    WorkorderSaveDraft d;
    d.title = alarm.type;
    d.workorderType = QStringLiteral("ALARM_PROCESSING");
    if (alarm.id) {
        WorkorderRefSelection ref;
        ref.entityType = QStringLiteral("ALARM");
        ref.id = alarm.id->id();
        ref.title = alarm.type;
        ref.subtitle = alarm.originatorName;
        d.refs.push_back(std::move(ref));
    }
    return d;
}

bool addWorkorderRef(std::vector<WorkorderRefSelection>& refs, const WorkorderRefSelection& selection)
{
    // The false return tells the caller that nothing was added, so it need not compare sizes.
    if (std::any_of(refs.begin(), refs.end(), [&](const auto& r) { return r.sameReference(selection); })) {
        return false;
    }
    refs.push_back(selection);
    return true;
}

QStringList workorderRefIdsOfType(const std::vector<WorkorderRefSelection>& refs, const QString& entityType)
{
    QStringList ids;
    for (const auto& r : refs) {
        if (r.entityType == entityType) {
            ids << r.id;
        }
    }
    return ids;
}

WorkorderCreateOutcome workorderCreateRequest(const QString& title, const QString& description,
    const QString& workorderType, const std::vector<WorkorderRefSelection>& refs,
    std::optional<WorkorderAttachmentRequest> attachment)
{
    WorkorderCreateOutcome out;
    // Texts of blanks alone count as missing. The request is then left at its defaults, so look at
    // `problem` before using it.
    if (title.trimmed().isEmpty() || description.trimmed().isEmpty()) {
        out.problem = WorkorderSubmitProblem::missingTitleOrDescription;
        return out;
    }
    out.request.title = title.trimmed();
    out.request.description = description.trimmed();
    out.request.workorderType = workorderType;
    out.request.attachment = std::move(attachment);
    for (const auto& r : refs) {
        out.request.refs.push_back({QStringLiteral("RELATED"), r.entityType, r.id});
    }
    return out;
}

WorkorderUpdateOutcome workorderUpdateRequest(
    const WorkorderSaveDraft& initial, const QString& title, const QString& description, const QString& workorderType)
{
    WorkorderUpdateOutcome out;
    if (title.trimmed().isEmpty() || description.trimmed().isEmpty()) {
        out.problem = WorkorderSubmitProblem::missingTitleOrDescription;
        return out;
    }
    // Both sides are compared trimmed, so blanks around a stored title are no change: " Pump "
    // against a typed "Pump" leaves the title unset. A blank stored type compares as "GENERAL".
    const WorkorderSaveDraft start = initial.normalised();
    if (title.trimmed() != start.title) {
        out.request.title = title.trimmed();
    }
    if (description.trimmed() != start.description) {
        out.request.description = description.trimmed();
    }
    if (workorderType != start.workorderType) {
        out.request.workorderType = workorderType;
    }
    // An unset field means "unchanged"; with all three unset there is nothing to send.
    if (!out.request.title && !out.request.description && !out.request.workorderType) {
        out.problem = WorkorderSubmitProblem::noChanges;
    }
    return out;
}

namespace {

// Collapsed, the history shows the comments and every event that carries a file.
bool shownCollapsed(const WorkorderEvent& e)
{
    return e.eventType == kComment || e.hasAttachment();
}

} // namespace

std::vector<WorkorderEvent> visibleWorkorderEvents(const std::vector<WorkorderEvent>& events, bool expanded)
{
    if (expanded) {
        return events;
    }
    std::vector<WorkorderEvent> shown;
    std::copy_if(events.begin(), events.end(), std::back_inserter(shown), shownCollapsed);
    return shown;
}

bool workorderEventsCollapsible(const std::vector<WorkorderEvent>& events)
{
    // Uses the same predicate as the collapsed list, negated, so the two cannot disagree about
    // what is hidden.
    return std::any_of(events.begin(), events.end(), [](const WorkorderEvent& e) { return !shownCollapsed(e); });
}

std::vector<bool> workorderEventRunStarts(const std::vector<WorkorderEvent>& events)
{
    std::vector<bool> starts;
    std::optional<QString> previous;
    for (const WorkorderEvent& e : events) {
        // A comment starts its own run and also forgets the type before it. Types A, A, COMMENT, A
        // give true, false, true, true: the last A needs its label again after the comment.
        if (e.eventType == kComment) {
            starts.push_back(true);
            previous.reset();
        } else {
            starts.push_back(previous != e.eventType);
            previous = e.eventType;
        }
    }
    return starts;
}

QString workorderAttachmentSaveName(const std::optional<QString>& eventFileName,
    const std::optional<QString>& downloadFileName, const QString& eventId, qint64 nowMs)
{
    QString name = firstNotBlank({eventFileName, downloadFileName})
                       .value_or(eventId + QLatin1Char('-') + QString::number(nowMs));
    // Backslashes become slashes before the cut, so "C:\tmp\a.pdf" yields "a.pdf" on any platform.
    // The cut comes before the check, which therefore sees one component and not a whole path.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString last = name.section(QLatin1Char('/'), -1);
    return isSafePathComponent(last) ? last : sanitizePathComponent(last);
}

bool opensWorkorderAttachment(const QString& fileName)
{
    return isAcceptedAttachmentName(fileName);
}

bool isOpenableWorkorderRef(const WorkorderEntityRef& ref, const std::vector<AlarmInfo>& relatedAlarms)
{
    // The id is tested trimmed, so one made of blanks does not open.
    if (ref.refRole != QLatin1String("RELATED") || ref.entityType == QLatin1String("USER")
        || ref.entityId.trimmed().isEmpty()) {
        return false;
    }
    if (ref.entityType == QLatin1String("ALARM")) {
        const QString id = ref.entityId.trimmed();
        // Related alarms without an id are skipped before their id is read.
        return std::any_of(
            relatedAlarms.begin(), relatedAlarms.end(), [&](const AlarmInfo& a) { return a.id && a.id->id() == id; });
    }
    return true;
}
