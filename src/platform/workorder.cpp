/*
 * Reads work orders, their users, references, attachments and events from loosely shaped JSON, and
 * builds the request bodies and filter expressions for the other direction. The readers share the
 * helpers below, which treat missing or oddly typed members as absent; a numeric time out of range
 * is the case that throws. A WorkorderView reads the work order first and then its lists, and each
 * event resolves its values from up to three nested maps. The request types differ on purpose in
 * whether an unset field is sent as null or left out.
 */
#include "platform/workorder.h"

#include "core/json_read.h"
#include "platform/nop_json.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

namespace {

// Text: a map with a non-null "id" reads as the text of that id; any other non-null
// value as its text form, trimmed; an empty text counts as absent.
std::optional<QString> textOf(const Json* value)
{
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    if (value->is_object()) {
        if (const Json* id = nopjson::member(*value, "id")) {
            // The recursion unwraps nested id maps: {"id": {"id": "7"}} reads as "7".
            return textOf(id);
        }
    }
    return nopjson::text(value);
}

std::optional<QString> text(const Json& map, const char* key)
{
    return textOf(nopjson::member(map, key));
}

// The first key whose value is present and not null.
std::optional<QString> textElse(const Json& map, const char* key, const char* otherKey)
{
    return textOf(nopjson::firstMember(map, {key, otherKey}));
}

// A number is milliseconds since the epoch, read as local time; a text is an ISO 8601
// date and time; anything else, or a text that does not parse, gives nothing.
std::optional<QDateTime> time(const Json& map, const char* key, const char* record)
{
    const Json* value = nopjson::member(map, key);
    if (!value) {
        return std::nullopt;
    }
    if (value->is_number()) {
        const std::optional<std::int64_t> ms = jsonread::lenientInt64(*value, RealToInt::Truncate);
        // The time stays invalid when the number does not convert, so that case and a value
        // outside the date range end in the same exception below.
        QDateTime t;
        if (ms) {
            t = QDateTime::fromMSecsSinceEpoch(*ms);
        }
        if (!t.isValid()) {
            throw JsonReadError(std::string(record) + "." + key, "time out of range: " + dumpJson(*value));
        }
        return t;
    }
    if (value->is_string()) {
        return nopjson::isoDateTime(QString::fromStdString(value->get<std::string>()));
    }
    return std::nullopt;
}

// A missing key or a value that is not an array gives an empty list, and elements that are not
// maps are skipped. An exception from T::fromJson is not caught, so one bad element fails the
// whole list.
template <typename T> std::vector<T> listOf(const Json& map, const char* key)
{
    std::vector<T> out;
    const Json* value = nopjson::member(map, key);
    if (!value || !value->is_array()) {
        return out;
    }
    for (const Json& item : *value) {
        if (item.is_object()) {
            out.push_back(T::fromJson(item));
        }
    }
    return out;
}

// Any value that is not a map counts as absent, while an empty map still gives a T with its
// defaults.
template <typename T> std::optional<T> nestedOf(const Json* value)
{
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    return T::fromJson(*value);
}

// Lives for the whole program, so WorkorderEvent::fromJson can hold a reference to it in place of
// a missing detail map.
const Json& emptyObject()
{
    static const Json kEmpty = Json::object();
    return kEmpty;
}

// An unset value is written as an explicit null, so the key is present in every case.
void putNullable(Json& out, const char* key, const std::optional<QString>& value)
{
    out[key] = value ? Json(value->toStdString()) : Json(nullptr);
}

} // namespace

Workorder Workorder::fromJson(const Json& map)
{
    Workorder w;
    w.id = text(map, "id").value_or(QString());
    text(map, "deptId"); // read, not kept
    w.workorderType = text(map, "workorderType");
    w.title = text(map, "title").value_or(QString());
    w.description = text(map, "description").value_or(QString());
    // An empty status counts as absent as well, so both {} and {"status": ""} read as "OPEN".
    w.status = text(map, "status").value_or(QStringLiteral("OPEN"));
    w.createdBy = text(map, "createdBy");
    w.createTime = time(map, "createTime", "Workorder");
    w.closedTime = time(map, "closedTime", "Workorder");
    return w;
}

// Takes the first candidate that is not blank, from the display name down to the user id: a
// displayName of "  " with a userName of "amy" gives "amy". The id is wrapped in an optional
// because all the elements of the list must have one type.
QString WorkorderUserInfo::label() const
{
    for (const std::optional<QString>& candidate :
        {displayName, userName, email, phone, std::optional<QString>(userId)}) {
        if (candidate && !candidate->trimmed().isEmpty()) {
            return candidate->trimmed();
        }
    }
    return {};
}

WorkorderUserInfo WorkorderUserInfo::fromJson(const Json& map)
{
    WorkorderUserInfo u;
    // The second key is tried when the first is missing or null, not when it is empty: {"userId":
    // "", "id": "5"} gives an empty userId.
    u.userId = textElse(map, "userId", "id").value_or(QString());
    u.userName = textElse(map, "userName", "name");
    u.displayName = text(map, "displayName");
    u.email = text(map, "email");
    u.phone = textElse(map, "phone", "mobile");
    text(map, "deptId"); // read, not kept
    return u;
}

WorkorderEntityRef WorkorderEntityRef::fromJson(const Json& map)
{
    WorkorderEntityRef r;
    r.refRole = text(map, "refRole").value_or(QString());
    r.entityType = text(map, "entityType").value_or(QString());
    r.entityId = text(map, "entityId").value_or(QString());
    return r;
}

WorkorderAttachmentInfo WorkorderAttachmentInfo::fromJson(const Json& map)
{
    WorkorderAttachmentInfo a;
    a.attachmentId = text(map, "attachmentId").value_or(QString());
    a.fileName = text(map, "fileName").value_or(QString());
    return a;
}

// An attachment read from an empty map is present but has neither id nor name, so presence alone
// is not enough.
bool WorkorderEvent::hasAttachment() const
{
    return attachment && (!attachment->attachmentId.isEmpty() || !attachment->fileName.isEmpty());
}

// Accepts an event on its own or wrapped as {"event": {...}} with extra members beside it. Here
// item is the outer map, e the event itself and d its detail map; when nothing is wrapped, item
// and e are the same object.
WorkorderEvent WorkorderEvent::fromJson(const Json& item)
{
    const Json* wrapped = nopjson::member(item, "event");
    const Json& e = wrapped && wrapped->is_object() ? *wrapped : item;
    const Json* detail = nopjson::member(item, "detailJson");
    // The detail beside the event takes precedence over the one inside it. The choice is made
    // before the type is checked, and a detail that is not a map, a JSON text included, reads as
    // empty.
    if (!detail) {
        detail = nopjson::member(e, "detailJson");
    }
    const Json& d = detail && detail->is_object() ? *detail : emptyObject();

    // Presence in the event decides, not content: with a comment of "" in the event and "hi" in
    // the detail, the result is unset.
    const auto eventElseDetail = [&](const char* key) { return nopjson::member(e, key) ? text(e, key) : text(d, key); };
    // The first map that has the key settles the result, even if its value is not a map and so
    // gives nothing. The order of the list is therefore the order of precedence.
    const auto firstNested = [](std::initializer_list<const Json*> maps, const char* key) {
        for (const Json* m : maps) {
            if (const Json* v = nopjson::member(*m, key)) {
                return nestedOf<WorkorderUserInfo>(v);
            }
        }
        return std::optional<WorkorderUserInfo>();
    };

    WorkorderEvent ev;
    ev.id = text(e, "id").value_or(QString());
    ev.eventType = text(e, "eventType").value_or(QString());
    ev.toStatus = text(e, "toStatus");
    ev.entityType = text(e, "entityType");
    ev.entityId = text(e, "entityId");
    ev.comment = eventElseDetail("comment");
    ev.updateTitle = eventElseDetail("updateTitle");
    ev.updateDescription = eventElseDetail("updateDescription");
    ev.updateWorkorderType = eventElseDetail("updateWorkorderType");
    // Looked up in the detail map alone, unlike the texts above, which try the event first.
    ev.attachment = nestedOf<WorkorderAttachmentInfo>(nopjson::member(d, "attachment"));
    ev.actorUserId = text(e, "actorUserId");
    ev.actor = firstNested({&item, &e}, "actor");
    ev.targetUser = firstNested({&item, &e, &d}, "targetUser");
    // A numeric time out of range throws here and, through listOf, also fails the view that holds
    // the event.
    ev.createTime = time(e, "createTime", "WorkorderEvent");
    return ev;
}

WorkorderView WorkorderView::fromJson(const Json& map)
{
    WorkorderView v;
    const Json* inner = nopjson::member(map, "workorder");
    // Without a "workorder" map the outer map is taken as the work order itself, so {"workorder":
    // {"id": "1"}} and {"id": "1"} give the same id. The members below are read from the outer map
    // in both cases.
    v.workorder = Workorder::fromJson(inner && inner->is_object() ? *inner : map);
    v.creator = nestedOf<WorkorderUserInfo>(nopjson::member(map, "creator"));
    v.assignees = listOf<WorkorderUserInfo>(map, "assignees");
    v.collaborators = listOf<WorkorderUserInfo>(map, "collaborators");
    v.refs = listOf<WorkorderEntityRef>(map, "refs");
    v.relatedAlarms = listOf<AlarmInfo>(map, "relatedAlarms");
    v.events = listOf<WorkorderEvent>(map, "events");
    return v;
}

WorkorderAttachmentDownloadUrl WorkorderAttachmentDownloadUrl::fromJson(const Json& map)
{
    WorkorderAttachmentDownloadUrl u;
    u.downloadUrl = text(map, "downloadUrl").value_or(QString());
    u.fileName = text(map, "fileName");
    text(map, "contentType"); // read, not kept
    text(map, "expiresAt");
    return u;
}

// Base64 turns every 3 bytes into 4 characters, so the request holds about a third more than the
// file: the bytes "abc" become "YWJj".
WorkorderAttachmentRequest WorkorderAttachmentRequest::fromBytes(QString fileName, const QByteArray& bytes)
{
    return {std::move(fileName), bytes.toBase64()};
}

Json WorkorderAttachmentRequest::toJson() const
{
    Json out = Json::object();
    out["fileName"] = fileName.toStdString();
    out["contentBase64"] = contentBase64.toStdString();
    return out;
}

Json WorkorderEntityRefRequest::toJson() const
{
    Json out = Json::object();
    out["refRole"] = refRole.toStdString();
    out["entityType"] = entityType.toStdString();
    out["entityId"] = entityId.toStdString();
    return out;
}

// Unset texts are sent as null, whereas a missing attachment and an empty refs list are left out
// altogether.
Json WorkorderCreateRequest::toJson() const
{
    Json out = Json::object();
    putNullable(out, "workorderType", workorderType);
    putNullable(out, "title", title);
    putNullable(out, "description", description);
    if (attachment) {
        out["attachment"] = attachment->toJson();
    }
    if (!refs.empty()) {
        Json list = Json::array();
        for (const WorkorderEntityRefRequest& r : refs) {
            list.push_back(r.toJson());
        }
        out["refs"] = std::move(list);
    }
    return out;
}

// Holds only the fields that are set. An empty text is still sent as "", which keeps it apart from
// a field left alone; with nothing set the result is {}.
Json WorkorderUpdateRequest::toJson() const
{
    Json out = Json::object();
    if (workorderType) {
        out["workorderType"] = workorderType->toStdString();
    }
    if (title) {
        out["title"] = title->toStdString();
    }
    if (description) {
        out["description"] = description->toStdString();
    }
    return out;
}

Json WorkorderStatusActionRequest::toJson() const
{
    Json out = Json::object();
    out["targetStatus"] = targetStatus.toStdString();
    return out;
}

// Both parts are optional and are left out when unset, so a request may carry an attachment
// without a comment.
Json WorkorderCommentRequest::toJson() const
{
    Json out = Json::object();
    if (comment) {
        out["comment"] = comment->toStdString();
    }
    if (attachment) {
        out["attachment"] = attachment->toJson();
    }
    return out;
}

Json WorkorderRefActionRequest::toJson() const
{
    Json out = Json::object();
    out["op"] = op.toStdString();
    out["refRole"] = refRole.toStdString();
    out["entityType"] = entityType.toStdString();
    out["entityId"] = entityId.toStdString();
    return out;
}

namespace workorderfilter {

namespace {
// Builds one leaf of a filter, for example {"$type": "eq", "name": "status", "value": "OPEN"}. The
// value is a JSON text in every case, even if it looks like a number.
Json comparison(const char* type, const QString& name, const QString& value)
{
    Json out = Json::object();
    out["$type"] = type;
    out["name"] = name.toStdString();
    out["value"] = value.toStdString();
    return out;
}
} // namespace

Json eq(const QString& name, const QString& value)
{
    return comparison("eq", name, value);
}

Json contains(const QString& name, const QString& value)
{
    return comparison("contains", name, value);
}

// Joins conditions under one operator without needless nesting: no condition gives null, a single
// one is returned as it is, and two become {"$type": type, "$body": [a, b]}. Callers have to
// expect the null. Null entries in the body are not dropped, so an empty inner result must be left
// out before it is passed in.
Json combine(const char* type, std::vector<Json> body)
{
    if (body.empty()) {
        return Json();
    }
    if (body.size() == 1) {
        // front() gives an lvalue, so without the move the whole condition would be copied.
        return std::move(body.front());
    }
    Json out = Json::object();
    out["$type"] = type;
    Json list = Json::array();
    for (Json& b : body) {
        list.push_back(std::move(b));
    }
    out["$body"] = std::move(list);
    return out;
}

} // namespace workorderfilter

} // namespace brenmor_client
