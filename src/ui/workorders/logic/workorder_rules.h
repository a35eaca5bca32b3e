#pragma once

#include "platform/workorder.h"
#include "ui/workorders/logic/workorder_labels.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace brenmor_client {
struct User;
}

// The rules of the work-order list, editor, detail and events that need no display.

// ---------------------------------------------------------------------------------------
// List

// The status filter that lists every work order not closed (the list's default).
inline const QString kUnclosedFilter = QStringLiteral("__UNCLOSED__");

// The status arguments of the list query for a status filter: "__UNCLOSED__" gives
// the three open statuses, a code gives itself, none gives neither.
struct WorkorderStatusArgs {
    std::optional<QString> status;
    std::optional<QStringList> statuses;
};
WorkorderStatusArgs workorderStatusArgs(const std::optional<QString>& statusFilter);

// A chosen drop-down value: the empty text means all (none).
std::optional<QString> workorderFilterValue(const QString& chosen);

// The search a debounced text applies: the text trimmed, when it differs from the one
// applied (typing and deleting back to the same text asks nothing).
std::optional<QString> changedSearchText(const QString& typed, const QString& applied);

// Another page follows the page of `key` when (key + 1) x 20 < total.
bool workorderListHasNext(int key, std::int64_t total);

// Roles compare trimmed and lower-cased.
bool hasWorkorderAdminRole(const QStringList& roles); // may delete and change any status
bool hasWorkorderManagerRole(const QStringList& roles);

// The users' labels without the empty ones, joined with "、".
QString workorderUserLabels(const std::vector<brenmor_client::WorkorderUserInfo>& users);

// ---------------------------------------------------------------------------------------
// Detail: rights, recomputed from the current user and the shown detail

struct WorkorderRights {
    bool isCreator = false;
    bool isCollaborator = false;
    bool isAssignee = false;
    bool isAdministrator = false;
    bool isManager = false;

    bool edit() const { return isAdministrator || isCreator || isCollaborator; }
    bool collaboratorRight() const { return isAdministrator || isCreator; }
    bool assigneeRight() const { return isManager; }
    bool act() const { return edit() || isAssignee || isManager; }

    // In the fixed status order: all four for administrators; "OPEN" and "CLOSED" with
    // the edit right; "PROCESSING" and "WAIT_ACCEPTANCE" for assignees and managers.
    QStringList offeredStatuses() const;
    // The status drop-down shows with the act right and an offered status other than
    // the current one.
    bool showsStatusDropdown(const QString& currentStatus) const;
    // Its options in the fixed order: the current status and the offered ones.
    QStringList statusOptions(const QString& currentStatus) const;
};
// Without a user every fact is false. The creator id is the creator record's user id,
// else createdBy; an empty id never matches.
WorkorderRights workorderRights(const std::optional<brenmor_client::User>& user,
    const brenmor_client::Workorder& workorder, const std::optional<brenmor_client::WorkorderUserInfo>& creator,
    const std::vector<brenmor_client::WorkorderUserInfo>& assignees,
    const std::vector<brenmor_client::WorkorderUserInfo>& collaborators);

// ---------------------------------------------------------------------------------------
// Editor

struct WorkorderSaveDraft {
    QString title;
    QString description;
    QString workorderType = QStringLiteral("GENERAL");
    std::vector<WorkorderRefSelection> refs;

    // Title and description trimmed, a blank type "GENERAL".
    WorkorderSaveDraft normalised() const;
};

// The draft of the alarm card's "Create Work Order".
WorkorderSaveDraft workorderDraftFromAlarm(const brenmor_client::AlarmInfo& alarm);

// Appends a selection unless the list holds the same reference already.
bool addWorkorderRef(std::vector<WorkorderRefSelection>& refs, const WorkorderRefSelection& selection);
// The ids of the listed references of one entity type (the sheet excludes them).
QStringList workorderRefIdsOfType(const std::vector<WorkorderRefSelection>& refs, const QString& entityType);

enum class WorkorderSubmitProblem { none, missingTitleOrDescription, noChanges };

// A create request: title and description trimmed, every reference "RELATED".
struct WorkorderCreateOutcome {
    WorkorderSubmitProblem problem = WorkorderSubmitProblem::none;
    brenmor_client::WorkorderCreateRequest request;
};
WorkorderCreateOutcome workorderCreateRequest(const QString& title, const QString& description,
    const QString& workorderType, const std::vector<WorkorderRefSelection>& refs,
    std::optional<brenmor_client::WorkorderAttachmentRequest> attachment);

// An update carrying only what changed against the (normalised) initial draft.
struct WorkorderUpdateOutcome {
    WorkorderSubmitProblem problem = WorkorderSubmitProblem::none;
    brenmor_client::WorkorderUpdateRequest request;
};
WorkorderUpdateOutcome workorderUpdateRequest(
    const WorkorderSaveDraft& initial, const QString& title, const QString& description, const QString& workorderType);

// ---------------------------------------------------------------------------------------
// Events and attachments

// The events shown: all when expanded, else the comments and the events that carry an
// attachment (one given when the work order was created, say).
std::vector<brenmor_client::WorkorderEvent> visibleWorkorderEvents(
    const std::vector<brenmor_client::WorkorderEvent>& events, bool expanded);
// "Expand" / "Collapse" is offered only when an event exists that the collapsed list hides.
bool workorderEventsCollapsible(const std::vector<brenmor_client::WorkorderEvent>& events);
// Per shown event: whether it starts a run under its type label (comments never share
// one; consecutive non-comment events of one type do).
std::vector<bool> workorderEventRunStarts(const std::vector<brenmor_client::WorkorderEvent>& events);

// The file name a downloaded attachment is saved under: the event's name, else the
// download's, else eventId + "-" + nowMs; only its last path component, made safe.
QString workorderAttachmentSaveName(const std::optional<QString>& eventFileName,
    const std::optional<QString>& downloadFileName, const QString& eventId, qint64 nowMs);
// A saved attachment is handed to the default application only when its type is one
// the picker accepts; any other file is only shown in its folder.
bool opensWorkorderAttachment(const QString& fileName);

// A RELATED, non-user reference with an id opens; an alarm only when the detail lists
// it among its related alarms.
bool isOpenableWorkorderRef(
    const brenmor_client::WorkorderEntityRef& ref, const std::vector<brenmor_client::AlarmInfo>& relatedAlarms);
