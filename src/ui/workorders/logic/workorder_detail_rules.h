#pragma once

#include "platform/workorder.h"
#include "ui/workorders/logic/workorder_labels.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class AppL10n;

namespace brenmor_client {
class ThingsboardClient;
}

// The rules of a work order's reference, events and actions sections that need no
// display.

// ---------------------------------------------------------------------------------------
// References

// The shown titles of related entities, under entity type + ":" + the trimmed id.
using WorkorderDisplayMap = QHash<QString, WorkorderRefSelection>;
QString workorderDisplayKey(const QString& entityType, const QString& entityId);

// The detail's assignees followed by its collaborators under their trimmed ids (blank
// ids skipped; a later entry replaces an earlier one), and its creator where none of
// them has the creator's id.
QHash<QString, brenmor_client::WorkorderUserInfo> workorderUsersById(const brenmor_client::WorkorderView& detail);

// A user: display name, user name, e-mail or phone; another entity: its shown title or
// the id; the id as stored when all are blank.
QString workorderEntityDisplayTitle(const QHash<QString, brenmor_client::WorkorderUserInfo>& users,
    const WorkorderDisplayMap& displays, const QString& entityType, const QString& entityId);
// A user: e-mail and phone joined with " · "; another entity: its shown subtitle.
QString workorderEntityDisplaySubtitle(const QHash<QString, brenmor_client::WorkorderUserInfo>& users,
    const WorkorderDisplayMap& displays, const QString& entityType, const QString& entityId);
// A cell's subtitle: the shown subtitle, else the role label + " · " + the type label.
QString workorderRefCellSubtitle(const AppL10n& l10n, const QHash<QString, brenmor_client::WorkorderUserInfo>& users,
    const WorkorderDisplayMap& displays, const brenmor_client::WorkorderEntityRef& ref);

// The first related alarm whose trimmed id equals the trimmed id (none for a blank id).
std::optional<brenmor_client::AlarmInfo> workorderRelatedAlarmById(
    const QString& id, const brenmor_client::WorkorderView& detail);

// The creator's user id (the creator record's, else createdBy), trimmed.
QString workorderCreatorId(const brenmor_client::WorkorderView& detail);
// Trimmed, non-blank ids of the references of a role and type.
QStringList workorderRefIds(
    const brenmor_client::WorkorderView& detail, const QString& role, const QString& entityType);
// The users the collaborator sheet leaves out: the collaborators and the creator.
QStringList workorderExcludedCollaboratorIds(const brenmor_client::WorkorderView& detail);

// The shown title and subtitle of one related reference: projects and points from their
// asset (label, else name; subtitle the id), devices from the platform device (name,
// else label; subtitle its type, else the id), alarms from the detail's related alarms.
// A failed request is logged and gives the id as title. None for a blank id.
QCoro::Task<std::optional<WorkorderRefSelection>> loadRelatedRefDisplay(brenmor_client::ThingsboardClient& client,
    const AppL10n& l10n, brenmor_client::WorkorderEntityRef ref, brenmor_client::WorkorderView detail);
// Every RELATED reference's display, loaded side by side (none: no request at all).
QCoro::Task<WorkorderDisplayMap> loadRelatedRefDisplays(
    brenmor_client::ThingsboardClient& client, const AppL10n& l10n, brenmor_client::WorkorderView detail);

// True for an id in the form the platform gives its entities, a UUID (8-4-4-4-12
// hexadecimal digits). A reference may carry any text; the platform refuses any other id
// in a path (400), so such an id names no entity.
bool isPlatformEntityId(const QString& id);

// What opening a related device needs: the id the device reports (its local key), the
// platform id and the name to store. None when the id names no platform entity (nothing
// is asked then) or the platform attributes carry no usable "deviceId". Request
// failures raise.
struct WorkorderDeviceTarget {
    QString deviceUuid;
    QString entityId;
    QString name;
};
QCoro::Task<std::optional<WorkorderDeviceTarget>> resolveWorkorderDevice(
    brenmor_client::ThingsboardClient& client, QString platformDeviceId);

// The message of a missing project when a point is opened.
inline const QString kWorkorderNoRelatedProject = QStringLiteral("未找到关联项目");

// ---------------------------------------------------------------------------------------
// Events

// "yyyy-MM-dd HH:mm", local time.
QString workorderTimeText(const QDateTime& time);

// The actor's name (its label, else the label of the known user of the actor's id, else
// that id) with, in brackets, the e-mail and phone ("/"-joined) of the actor or of the
// known user; empty without a name.
QString workorderEventActorDisplay(
    const brenmor_client::WorkorderEvent& event, const QHash<QString, brenmor_client::WorkorderUserInfo>& users);

struct WorkorderEventDetail {
    QString label;
    QString value;
    QString text() const { return label + QStringLiteral(": ") + value; }
};
// Status, the entity (the target user's label, else `entityTitle(type, id)`), title,
// description and type, each only when present and not blank.
std::vector<WorkorderEventDetail> workorderEventDetails(const AppL10n& l10n,
    const brenmor_client::WorkorderEvent& event,
    const std::function<QString(const QString& type, const QString& id)>& entityTitle);

// The lines of a compact panel: per detail its text followed by the operator and time
// items, or one line of those items alone.
QStringList workorderCompactEventLines(const AppL10n& l10n, const brenmor_client::WorkorderEvent& event,
    const std::vector<WorkorderEventDetail>& details, const QString& actorDisplay);
// A comment panel's subtitle: the type label, and " · " + the time when there is one.
QString workorderCommentSubtitle(const AppL10n& l10n, const brenmor_client::WorkorderEvent& event);

// The request of the actions card: the trimmed text (absent when empty) and the
// attachment; none when both are missing.
std::optional<brenmor_client::WorkorderCommentRequest> workorderCommentRequest(
    const QString& text, const std::optional<brenmor_client::WorkorderAttachmentRequest>& attachment);
