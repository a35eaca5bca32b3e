#pragma once

// The work-order records of the operation-call object "QorWorkorder". Status, type,
// event type, reference role and entity type travel as plain texts and are kept as
// received. Reply readers are lenient (see the reading rules in workorder.cpp) and
// fail only on a time number outside the representable range.

#include "core/json.h"
#include "platform/alarm.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace brenmor_client {

struct Workorder {
    QString id;
    std::optional<QString> workorderType;
    QString title;
    QString description;
    QString status = QStringLiteral("OPEN");
    std::optional<QString> createdBy;
    std::optional<QDateTime> createTime;
    std::optional<QDateTime> closedTime;

    bool operator==(const Workorder&) const = default;
    static Workorder fromJson(const Json& map);
};

struct WorkorderUserInfo {
    QString userId; // "userId", else "id"
    std::optional<QString> userName; // "userName", else "name"
    std::optional<QString> displayName;
    std::optional<QString> email;
    std::optional<QString> phone; // "phone", else "mobile"

    bool operator==(const WorkorderUserInfo&) const = default;
    // The first of displayName, userName, email, phone, userId that is not blank,
    // trimmed; empty when all are blank.
    QString label() const;
    static WorkorderUserInfo fromJson(const Json& map);
};

struct WorkorderEntityRef {
    QString refRole;
    QString entityType;
    QString entityId;

    bool operator==(const WorkorderEntityRef&) const = default;
    static WorkorderEntityRef fromJson(const Json& map);
};

struct WorkorderAttachmentInfo {
    QString attachmentId;
    QString fileName;

    bool operator==(const WorkorderAttachmentInfo&) const = default;
    static WorkorderAttachmentInfo fromJson(const Json& map);
};

struct WorkorderEvent {
    QString id;
    QString eventType;
    std::optional<QString> toStatus;
    std::optional<QString> entityType;
    std::optional<QString> entityId;
    std::optional<QString> comment;
    std::optional<QString> updateTitle;
    std::optional<QString> updateDescription;
    std::optional<QString> updateWorkorderType;
    std::optional<WorkorderAttachmentInfo> attachment;
    std::optional<QString> actorUserId;
    std::optional<WorkorderUserInfo> actor;
    std::optional<WorkorderUserInfo> targetUser;
    std::optional<QDateTime> createTime;

    bool operator==(const WorkorderEvent&) const = default;
    bool hasAttachment() const;
    // The event is the item's "event" when that is a map, else the item; details come
    // from "detailJson" of the item, else of the event, when that is a map.
    static WorkorderEvent fromJson(const Json& item);
};

// A work order with its people and history.
struct WorkorderView {
    Workorder workorder;
    std::optional<WorkorderUserInfo> creator;
    std::vector<WorkorderUserInfo> assignees;
    std::vector<WorkorderUserInfo> collaborators;
    std::vector<WorkorderEntityRef> refs;
    std::vector<AlarmInfo> relatedAlarms; // read with the strict alarm reader
    std::vector<WorkorderEvent> events;

    bool operator==(const WorkorderView&) const = default;
    // The work order from "workorder" when that is a map, else from the reply itself.
    static WorkorderView fromJson(const Json& map);
};

struct WorkorderAttachmentDownloadUrl {
    QString downloadUrl;
    std::optional<QString> fileName;

    static WorkorderAttachmentDownloadUrl fromJson(const Json& map);
};

// A downloaded attachment. The file name is safe to use as one path component: a name
// from the platform that the path check refuses is sanitised.
struct WorkorderAttachmentFile {
    QByteArray bytes;
    std::optional<QString> fileName;
};

// Requests, written into the "data" member of an operation's parameters.
struct WorkorderAttachmentRequest {
    QString fileName;
    QByteArray contentBase64; // standard Base64 (ASCII) of the file's bytes

    static WorkorderAttachmentRequest fromBytes(QString fileName, const QByteArray& bytes);
    Json toJson() const; // both keys
};

struct WorkorderEntityRefRequest {
    QString refRole;
    QString entityType;
    QString entityId;

    Json toJson() const; // all three keys
};

struct WorkorderCreateRequest {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> workorderType;
    std::optional<WorkorderAttachmentRequest> attachment;
    std::vector<WorkorderEntityRefRequest> refs;

    // "workorderType", "title", "description" always (null as null); "attachment" when
    // present; "refs" when not empty.
    Json toJson() const;
};

struct WorkorderUpdateRequest {
    std::optional<QString> workorderType;
    std::optional<QString> title;
    std::optional<QString> description;

    Json toJson() const; // only the present keys, in this order
};

struct WorkorderStatusActionRequest {
    QString targetStatus;

    Json toJson() const;
};

struct WorkorderCommentRequest {
    std::optional<QString> comment;
    std::optional<WorkorderAttachmentRequest> attachment;

    Json toJson() const; // only the present keys
};

struct WorkorderRefActionRequest {
    QString op; // "ADD" or "REMOVE"
    QString refRole;
    QString entityType;
    QString entityId;

    Json toJson() const; // all four keys
};

// Filter expressions of the work-order list query.
namespace workorderfilter {
Json eq(const QString& name, const QString& value);
Json contains(const QString& name, const QString& value);
// {"$type": type, "$body": list}; a single expression stands alone; none gives null
// (no filter).
Json combine(const char* type, std::vector<Json> body);
} // namespace workorderfilter

} // namespace brenmor_client
