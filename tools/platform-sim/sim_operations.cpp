// The operation calls ("/r/<Object>__<method>") of the simulated platform: departments
// and owner departments, work orders with their events and attachments, the message
// inbox, user preferences and the password change. Replies come in the platform's
// status envelope; refusals are envelopes with a non-zero status.
#include "platform_sim.h"

#include <QByteArray>
#include <QDateTime>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace platformsim {

using namespace detail;

namespace {

// Returns a reference into the store, so what callers change through it is kept. Indexing creates
// a missing section as null, which is then replaced by the empty value; a section that already
// holds something is left as it is.
Json& section(SimStore& store, const char* name, const Json& empty)
{
    Json& s = store.nop()[name];
    if (s.is_null()) {
        s = empty;
    }
    return s;
}

// For sections that are arrays, such as "workorders" and "inbox"; a missing one is created empty,
// so callers can loop or append without a check.
Json& listOf(SimStore& store, const char* name)
{
    return section(store, name, Json::array());
}

// For sections keyed by a string, such as "files", "preferences" and "ownerOrgs".
Json& mapOf(SimStore& store, const char* name)
{
    return section(store, name, Json::object());
}

// A value that is absent or not a JSON number gives the fallback, so "5" sent as text counts as
// absent; a fraction loses its decimals.
std::int64_t intParam(const Json& params, const char* key, std::int64_t fallback)
{
    auto it = params.find(key);
    if (it == params.end() || !it->is_number()) {
        return fallback;
    }
    return it->get<std::int64_t>();
}

// An absent parameter becomes an empty string, so a handler that searches by id simply finds no
// match and answers with its own refusal.
QString textParam(const Json& params, const char* key)
{
    auto it = params.find(key);
    return it == params.end() ? QString() : textOf(*it);
}

// Slices a list by offset and limit.
Json slice(const Json& list, std::int64_t offset, std::int64_t limit)
{
    // With 5 entries, offset 3 and limit 10 give entries 3 and 4. A negative offset starts at 0
    // but still shortens the end: offset -2 with limit 5 gives the first 3 entries.
    Json out = Json::array();
    for (std::int64_t i = std::max<std::int64_t>(0, offset);
         i < static_cast<std::int64_t>(list.size()) && i < offset + limit; ++i) {
        out.push_back(list[static_cast<std::size_t>(i)]);
    }
    return out;
}

// A flag as the fixtures write it: true, 1 or "1"/"true".
bool flagOf(const Json& item, const char* key)
{
    // The JSON type decides how the value is read: any non-zero number counts as set, and text is
    // trimmed and lowercased first, so " True " counts too.
    const Json v = item.value(key, Json());
    if (v.is_boolean()) {
        return v.get<bool>();
    }
    if (v.is_number()) {
        return v.get<double>() != 0;
    }
    const QString t = textOf(v).trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("1");
}

// --- work orders ----------------------------------------------------------

// Milliseconds of a time written as a number or as ISO text.
std::int64_t timeOf(const Json& value)
{
    // Numbers are taken as milliseconds unchanged. In text, a space between date and time is
    // turned into the "T" of ISO format; text that cannot be parsed gives 0, which puts the work
    // order last in the newest-first list.
    if (value.is_number()) {
        return value.get<std::int64_t>();
    }
    QString t = textOf(value);
    t.replace(QLatin1Char(' '), QLatin1Char('T'));
    const QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.toMSecsSinceEpoch() : 0;
}

// Evaluates a filter tree against one work order by calling itself for each part of "and" and
// "or". Without a filter object everything matches.
bool filterMatches(const Json& workorder, const Json& filter)
{
    if (!filter.is_object()) {
        return true;
    }
    const std::string type = filter.value("$type", std::string());
    if (type == "and" || type == "or") {
        const Json body = filter.value("$body", Json::array());
        // Evaluation stops at the first part that decides the result. An empty "and" therefore
        // matches and an empty "or" does not.
        for (const Json& part : body) {
            const bool match = filterMatches(workorder, part);
            if (type == "and" && !match) {
                return false;
            }
            if (type == "or" && match) {
                return true;
            }
        }
        return type == "and";
    }
    const std::string name = filter.value("name", std::string());
    // The field and the wanted value are compared as text, and a field the work order lacks counts
    // as empty. "eq" respects case, "contains" does not.
    const QString actual = workorder.contains(name) ? textOf(workorder[name]) : QString();
    const QString wanted = textOf(filter.value("value", Json()));
    if (type == "eq") {
        return actual == wanted;
    }
    if (type == "contains") {
        return actual.contains(wanted, Qt::CaseInsensitive);
    }
    // An unknown filter type is reported by an exception and not treated as a match or a miss, so
    // a query the simulator cannot evaluate does not return a misleading page.
    throw std::runtime_error("unsupported filter " + type);
}

// Returns a pointer into the stored list so that handlers can edit the work order in place. It
// must not be used after entries are added to or removed from the list.
Json* findWorkorder(SimStore& store, const QString& id)
{
    for (Json& view : listOf(store, "workorders")) {
        if (textOf(view["workorder"].value("id", Json())) == id) {
            return &view;
        }
    }
    return nullptr;
}

// Prefers the full "deptUsers" entry; otherwise it builds a short one from the user record, with
// the e-mail standing in for a missing user name. An unknown id still gives an object, holding
// just "userId".
Json userInfo(SimStore& store, const QString& userId)
{
    for (const Json& u : listOf(store, "deptUsers")) {
        if (textOf(u.value("userId", Json())) == userId) {
            return u;
        }
    }
    Json out = Json::object();
    out["userId"] = userId.toStdString();
    if (const Json* user = store.findUser(userId)) {
        out["userName"] = user->value("userName", user->value("email", std::string()));
        out["email"] = user->value("email", std::string());
    }
    return out;
}

// Fills in the fields common to all events. The event is not yet part of the history: the caller
// adds its own fields and then appends it to "events". The view must already contain the work
// order, whose id is read here.
Json newEvent(SimCall& call, const Json& view, const char* eventType)
{
    Json event = Json::object();
    event["id"] = SimStore::newUuid().toStdString();
    event["workorderId"] = view["workorder"]["id"];
    event["eventType"] = eventType;
    event["actorUserId"] = call.userId().toStdString();
    event["createTime"] = nowMs();
    return event;
}

// Stores an attachment's bytes and gives its info {"attachmentId", "fileName"}.
Json storeAttachment(SimStore& store, const Json& attachment)
{
    // The content stays in base64 in the "files" section under a new id. The event keeps the small
    // info object, and "/files/{id}" uses the id to find the content and decode it.
    const QString id = SimStore::newUuid();
    Json file = Json::object();
    file["fileName"] = attachment.value("fileName", std::string());
    file["contentBase64"] = attachment.value("contentBase64", std::string());
    mapOf(store, "files")[id.toStdString()] = file;
    Json info = Json::object();
    info["attachmentId"] = id.toStdString();
    info["fileName"] = file["fileName"];
    return info;
}

// The statuses setStatus accepts; it looks a target up by exact text. seedWorkorders indexes the
// same list with i % 4, so a change in length must be carried over there.
const char* const kStatuses[] = {"OPEN", "PROCESSING", "WAIT_ACCEPTANCE", "CLOSED"};

} // namespace

// Status 0 marks success, and operations with nothing to return pass null data, so the "data" key
// is present either way.
SimResponse PlatformSim::nopOk(const Json& data)
{
    Json body = Json::object();
    body["status"] = 0;
    body["data"] = data;
    return SimResponse::json(body);
}

// The status goes into the body, not into the HTTP reply, so a client has to read the envelope to
// notice a refusal.
SimResponse PlatformSim::nopError(int status, const QString& code, const QString& message)
{
    Json body = Json::object();
    body["status"] = status;
    body["code"] = code.toStdString();
    body["msg"] = message.toStdString();
    return SimResponse::json(body);
}

// Wraps a handler so that it receives parsed parameters. The handler is moved into the endpoint's
// closure and lives as long as that does.
void PlatformSim::operation(const QString& name, Operation handler)
{
    endpoint(QStringLiteral("POST"), QStringLiteral("/r/") + name, [handler = std::move(handler)](SimCall& call) {
        // An empty body counts as an empty object, so operations without parameters can be called
        // with no body. Anything other than an object is refused here, which lets handlers use
        // value() on `params` directly.
        Json params = call.request.body.isEmpty() ? Json::object() : call.request.json();
        if (!params.is_object()) {
            return nopError(400, QStringLiteral("nop.err.bad-request"), QStringLiteral("parameters must be an object"));
        }
        return handler(call, params);
    });
}

void PlatformSim::addOperationEndpoints()
{
    // Departments.
    operation(QStringLiteral("NopAuthDept__findPage"), [](SimCall& call, const Json& params) {
        const Json query = params.value("query", Json::object());
        const Json& all = listOf(call.store, "departments");
        Json page = Json::object();
        // Without paging values the first 500 departments are returned; "total" counts all of
        // them, not the page.
        page["items"] = slice(all, intParam(query, "offset", 0), intParam(query, "limit", 500));
        page["total"] = all.size();
        return nopOk(page);
    });
    operation(QStringLiteral("QorTbResourceRef__batchAssignByTbEntityId"), [](SimCall& call, const Json& params) {
        const QString deptId = textParam(params, "targetDeptId");
        const Json* dept = nullptr;
        // The department is resolved before anything is written, so an unknown id leaves the
        // owners unchanged.
        for (const Json& d : listOf(call.store, "departments")) {
            if (textOf(d.value("id", Json())) == deptId) {
                dept = &d;
            }
        }
        if (!dept) {
            return nopError(404, QStringLiteral("nop.err.dept.not-found"), QStringLiteral("Department not found"));
        }
        const QString type = textParam(params, "tbEntityType");
        Json owner = Json::object();
        owner["id"] = (*dept)["id"];
        // The name comes from "deptName", then from "name", and is null when the department has
        // neither.
        owner["name"] = dept->value("deptName", dept->value("name", Json()));
        for (const Json& id : params.value("tbEntityIds", Json::array())) {
            // Assigning again replaces the earlier owner, because the entity's type and id form
            // the key. The info endpoints below build the same key to find the owner.
            mapOf(call.store, "ownerOrgs")[SimStore::entityKey(type, textOf(id)).toStdString()] = owner;
        }
        return nopOk(Json());
    });
    for (const QString& type : {QStringLiteral("asset"), QStringLiteral("device")}) {
        // The handler needs its own copy of the upper-case type ("ASSET" or "DEVICE"), since the
        // loop variables are gone by the time a request arrives.
        const QString entityType = type.toUpper();
        endpoint(QStringLiteral("GET"), QStringLiteral("/api/%1/info/{id}").arg(type), [entityType](SimCall& call) {
            const QString id = call.request.params.value(QStringLiteral("id"));
            const Json* record = call.store.findEntity(entityType, id);
            if (!record) {
                return notFound();
            }
            // The owner is added to a copy, so the stored entity does not gain an "ownerOrg" field
            // from being read.
            Json info = *record;
            const Json& owners = mapOf(call.store, "ownerOrgs");
            const std::string key = SimStore::entityKey(entityType, id).toStdString();
            if (owners.contains(key)) {
                info["ownerOrg"] = owners[key];
            }
            return SimResponse::json(info);
        });
    }

    // Work orders.
    operation(QStringLiteral("QorWorkorder__findPageWithUsers"), [](SimCall& call, const Json& params) {
        const Json query = params.value("query", Json::object());
        const Json filter = query.value("filter", Json());
        // The matching work orders are sorted by reference and only the page is copied
        // (the list may hold thousands, each with its history).
        std::vector<std::pair<std::int64_t, const Json*>> rows;
        // The rows point into the stored list, which must not change until the page has been
        // copied.
        for (const Json& view : listOf(call.store, "workorders")) {
            if (filterMatches(view["workorder"], filter)) {
                rows.emplace_back(timeOf(view["workorder"].value("createTime", Json())), &view);
            }
        }
        // Newest first; work orders with the same time keep their order in the list, so pages stay
        // consistent from one request to the next.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        const std::int64_t offset = intParam(query, "offset", 0);
        const std::int64_t limit = intParam(query, "limit", 20);
        Json items = Json::array();
        // Follows the same bounds as slice(): with 45 rows, offset 40 and limit 20 give the last
        // 5.
        for (std::int64_t i = std::max<std::int64_t>(0, offset);
             i < static_cast<std::int64_t>(rows.size()) && i < offset + limit; ++i) {
            items.push_back(*rows[static_cast<std::size_t>(i)].second);
        }
        Json page = Json::object();
        page["items"] = std::move(items);
        // Counts the matches before paging, which a client needs to work out the number of pages.
        page["total"] = rows.size();
        return nopOk(page);
    });
    operation(QStringLiteral("QorWorkorder__getDetail"), [](SimCall& call, const Json& params) {
        const Json* view = findWorkorder(call.store, textParam(params, "id"));
        if (!view) {
            return nopError(404, QStringLiteral("workorder.not-found"), QStringLiteral("Work order not found"));
        }
        return nopOk(*view);
    });
    operation(QStringLiteral("QorWorkorder__createWorkorder"), [](SimCall& call, const Json& params) {
        const Json data = params.value("data", Json::object());
        // A title of blanks is refused as well as an empty one. The check runs before anything is
        // stored, attachment included.
        if (textOf(data.value("title", Json())).trimmed().isEmpty()) {
            return nopError(400, QStringLiteral("workorder.title-required"), QStringLiteral("Title is required"));
        }
        Json& list = listOf(call.store, "workorders");
        Json workorder = Json::object();
        // The number follows from the length of the list: the first work order in an empty list is
        // WO-1001, and one added to a list of 3 is WO-1004.
        workorder["id"] = QStringLiteral("WO-%1").arg(list.size() + 1001).toStdString();
        workorder["workorderType"] = data.value("workorderType", Json());
        workorder["title"] = data["title"];
        workorder["description"] = data.value("description", Json());
        workorder["status"] = "OPEN";
        workorder["createdBy"] = call.userId().toStdString();
        workorder["createTime"] = nowMs();
        Json view = Json::object();
        // The list holds views: the work order itself, the people and references around it, and
        // its history. Replies to changes return the inner work order, while getDetail returns the
        // whole view.
        view["workorder"] = workorder;
        view["creator"] = userInfo(call.store, call.userId());
        view["assignees"] = Json::array();
        view["collaborators"] = Json::array();
        view["refs"] = data.value("refs", Json::array());
        view["relatedAlarms"] = Json::array();
        // Needs view["workorder"] to be set already, because the event copies its id from there.
        Json event = newEvent(call, view, "CREATE");
        if (data.contains("attachment") && data["attachment"].is_object()) {
            event["detailJson"] = Json::object({{"attachment", storeAttachment(call.store, data["attachment"])}});
        }
        // The history starts with the CREATE event, and later operations append to this array.
        view["events"] = Json::array({event});
        list.push_back(view);
        return nopOk(workorder);
    });
    operation(QStringLiteral("QorWorkorder__updateWorkorder"), [](SimCall& call, const Json& params) {
        Json* view = findWorkorder(call.store, textParam(params, "id"));
        if (!view) {
            return nopError(404, QStringLiteral("workorder.not-found"), QStringLiteral("Work order not found"));
        }
        const Json data = params.value("data", Json::object());
        Json event = newEvent(call, *view, "UPDATE");
        Json detail = Json::object();
        // Just these three fields can be changed here; other keys in "data" are ignored. A key
        // that is present with null does overwrite the old value.
        for (const char* key : {"workorderType", "title", "description"}) {
            if (data.contains(key)) {
                (*view)["workorder"][key] = data[key];
                // Builds the name of the history entry by raising the first letter: "title" gives
                // "update" + "T" + "itle", that is "updateTitle".
                const std::string updateKey = std::string("update") + char(std::toupper(key[0])) + (key + 1);
                detail[updateKey] = data[key];
            }
        }
        // The event is recorded even when none of the three fields was sent, in which case its
        // detail is an empty object.
        event["detailJson"] = detail;
        (*view)["events"].push_back(event);
        return nopOk((*view)["workorder"]);
    });
    operation(QStringLiteral("QorWorkorder__deleteWorkorder"), [](SimCall& call, const Json& params) {
        Json& list = listOf(call.store, "workorders");
        const QString id = textParam(params, "id");
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (textOf((*it)["workorder"].value("id", Json())) == id) {
                // Erasing invalidates the loop's iterator, so the handler returns at once.
                list.erase(it);
                return nopOk(Json());
            }
        }
        return nopError(404, QStringLiteral("workorder.not-found"), QStringLiteral("Work order not found"));
    });
    operation(QStringLiteral("QorWorkorder__setStatus"), [](SimCall& call, const Json& params) {
        Json* view = findWorkorder(call.store, textParam(params, "id"));
        if (!view) {
            return nopError(404, QStringLiteral("workorder.not-found"), QStringLiteral("Work order not found"));
        }
        const std::string target = params.value("data", Json::object()).value("targetStatus", std::string());
        // Checked before the work order is touched; a missing "targetStatus" arrives as an empty
        // string and is refused too. The order of statuses is not enforced: any listed one can
        // follow any other.
        if (std::find(std::begin(kStatuses), std::end(kStatuses), target) == std::end(kStatuses)) {
            return nopError(400, QStringLiteral("workorder.invalid-status"),
                QStringLiteral("Unknown status %1").arg(QString::fromStdString(target)));
        }
        (*view)["workorder"]["status"] = target;
        // The closing time is written on the move to CLOSED, in addition to the time of the
        // history event.
        if (target == "CLOSED") {
            (*view)["workorder"]["closedTime"] = nowMs();
        }
        Json event = newEvent(call, *view, "SET_STATUS");
        event["toStatus"] = target;
        (*view)["events"].push_back(event);
        return nopOk((*view)["workorder"]);
    });
    operation(QStringLiteral("QorWorkorder__addComment"), [](SimCall& call, const Json& params) {
        Json* view = findWorkorder(call.store, textParam(params, "id"));
        if (!view) {
            return nopError(404, QStringLiteral("workorder.not-found"), QStringLiteral("Work order not found"));
        }
        const Json data = params.value("data", Json::object());
        Json event = newEvent(call, *view, "COMMENT");
        // Comment and attachment are both optional, so an event can carry either, both or neither.
        // The attachment goes into "detailJson", where the download operation looks for it.
        if (data.contains("comment")) {
            event["comment"] = data["comment"];
        }
        if (data.contains("attachment") && data["attachment"].is_object()) {
            event["detailJson"] = Json::object({{"attachment", storeAttachment(call.store, data["attachment"])}});
        }
        (*view)["events"].push_back(event);
        return nopOk((*view)["workorder"]);
    });
    operation(QStringLiteral("QorWorkorder__applyRefAction"), [](SimCall& call, const Json& params) {
        Json* view = findWorkorder(call.store, textParam(params, "id"));
        if (!view) {
            return nopError(404, QStringLiteral("workorder.not-found"), QStringLiteral("Work order not found"));
        }
        const Json data = params.value("data", Json::object());
        const std::string op = data.value("op", std::string());
        const std::string role = data.value("refRole", std::string());
        // The action and role are validated together before any change, so the code below can take
        // anything other than ADD to mean REMOVE.
        if ((op != "ADD" && op != "REMOVE") || (role != "ASSIGNEE" && role != "COLLABORATOR" && role != "RELATED")) {
            return nopError(400, QStringLiteral("workorder.invalid-ref"), QStringLiteral("Invalid reference action"));
        }
        const QString entityId = textOf(data.value("entityId", Json()));
        // Every reference is in "refs"; people are also listed with their names.
        Json& refs = (*view)["refs"];
        // A matching reference is removed first for both actions. Adding the same person twice
        // thus leaves one entry, and removing one that is absent is not an error, though it still
        // gets an event.
        for (auto it = refs.begin(); it != refs.end(); ++it) {
            if (it->value("refRole", std::string()) == role && textOf(it->value("entityId", Json())) == entityId) {
                refs.erase(it);
                break;
            }
        }
        // Related entities are not people, so they appear in "refs" alone. For the two other
        // roles, the people list has to change together with "refs" or the view would contradict
        // itself.
        if (role != "RELATED") {
            Json& people = (*view)[role == "ASSIGNEE" ? "assignees" : "collaborators"];
            for (auto it = people.begin(); it != people.end(); ++it) {
                if (textOf(it->value("userId", Json())) == entityId) {
                    people.erase(it);
                    break;
                }
            }
            // The person is looked up afresh, so adding someone again also refreshes the name and
            // other details shown.
            if (op == "ADD") {
                people.push_back(userInfo(call.store, entityId));
            }
        }
        if (op == "ADD") {
            Json ref = Json::object();
            ref["refRole"] = role;
            ref["entityType"] = data.value("entityType", Json());
            ref["entityId"] = entityId.toStdString();
            refs.push_back(ref);
        }
        // The role picks the row and the action the word: COLLABORATOR with REMOVE gives
        // REMOVE_COLLABORATOR, and RELATED with ADD gives ADD_REF.
        const char* eventType = role == "ASSIGNEE" ? (op == "ADD" ? "ASSIGN" : "UNASSIGN")
            : role == "COLLABORATOR"               ? (op == "ADD" ? "ADD_COLLABORATOR" : "REMOVE_COLLABORATOR")
                                                   : (op == "ADD" ? "ADD_REF" : "REMOVE_REF");
        Json event = newEvent(call, *view, eventType);
        event["entityType"] = data.value("entityType", Json());
        event["entityId"] = entityId.toStdString();
        event["refRole"] = role;
        (*view)["events"].push_back(event);
        return nopOk((*view)["workorder"]);
    });
    operation(QStringLiteral("QorWorkorder__getAttachmentDownloadUrl"), [](SimCall& call, const Json& params) {
        const Json* view = findWorkorder(call.store, textParam(params, "id"));
        const QString eventId = textParam(params, "eventId");
        if (view) {
            for (const Json& item : (*view)["events"]) {
                // Accepts two shapes of history entry: the event itself, as the operations here
                // write it, or an object that wraps it under "event". The detail may sit on either
                // level, and the outer one wins.
                const Json& event = item.contains("event") ? item["event"] : item;
                const Json detail = item.value("detailJson", event.value("detailJson", Json::object()));
                // An event with the right id but no attachment is skipped, so it ends in the same
                // not-found reply as an unknown event or work order.
                if (textOf(event.value("id", Json())) != eventId || !detail.is_object()
                    || !detail.contains("attachment")) {
                    continue;
                }
                const Json& attachment = detail["attachment"];
                const Json file
                    = mapOf(call.store, "files").value(attachment.value("attachmentId", std::string()), Json::object());
                Json reply = Json::object();
                // A file with a "downloadUrl" of its own keeps it; otherwise the link points to
                // this simulator's "/files/" endpoint under the attachment's id.
                reply["downloadUrl"] = file.contains("downloadUrl")
                    ? file["downloadUrl"]
                    : Json((call.sim.baseUrl() + QStringLiteral("/files/")
                        + QString::fromStdString(attachment.value("attachmentId", std::string())))
                               .toStdString());
                reply["fileName"]
                    = attachment.contains("fileName") ? attachment["fileName"] : file.value("downloadFileName", Json());
                reply["contentType"] = "application/octet-stream";
                // Ten minutes from now, in milliseconds.
                reply["expiresAt"] = nowMs() + 600000;
                return nopOk(reply);
            }
        }
        return nopError(404, QStringLiteral("workorder.attachment-not-found"), QStringLiteral("Attachment not found"));
    });
    operation(QStringLiteral("QorWorkorder__findDeptUsers"), [](SimCall& call, const Json& params) {
        const QString keyword = textParam(params, "keyword");
        Json matches = Json::array();
        for (const Json& u : listOf(call.store, "deptUsers")) {
            // An empty keyword matches everyone; otherwise one field containing the keyword, in
            // any case, is enough.
            bool hit = keyword.isEmpty();
            for (const char* key : {"userName", "name", "displayName", "email", "phone", "mobile"}) {
                hit = hit || textOf(u.value(key, Json())).contains(keyword, Qt::CaseInsensitive);
            }
            if (hit) {
                matches.push_back(u);
            }
        }
        const std::int64_t pageSize = intParam(params, "pageSize", 20);
        // Pages are numbered from 1 and lower numbers are raised to 1. Page 2 with size 20 starts
        // at offset (2 - 1) * 20 = 20.
        const std::int64_t pageNo = std::max<std::int64_t>(1, intParam(params, "pageNo", 1));
        Json page = Json::object();
        page["items"] = slice(matches, (pageNo - 1) * pageSize, pageSize);
        page["total"] = matches.size();
        return nopOk(page);
    });

    // Inbox.
    operation(QStringLiteral("QorUmsInbox__getMyInbox"), [](SimCall& call, const Json& params) {
        const bool unreadOnly = flagOf(params, "unreadOnly");
        Json items = Json::array();
        for (const Json& item : listOf(call.store, "inbox")) {
            // Filtering comes before paging, so the offset, "total" and "hasMore" refer to the
            // unread messages when just those are asked for.
            if (!unreadOnly || !flagOf(item, "readFlag")) {
                items.push_back(item);
            }
        }
        const std::int64_t offset = intParam(params, "offset", 0);
        const std::int64_t limit = intParam(params, "limit", 10);
        Json page = Json::object();
        page["items"] = slice(items, offset, limit);
        // With 25 messages and limit 10, offset 10 gives 20 < 25 and more to come; offset 20 gives
        // 30 < 25, which is false, so that page is the last.
        page["hasMore"] = offset + limit < static_cast<std::int64_t>(items.size());
        page["total"] = items.size();
        return nopOk(page);
    });
    operation(QStringLiteral("QorUmsInbox__getInboxConnectInfo"), [](SimCall& call, const Json&) {
        std::int64_t unread = 0;
        for (const Json& item : listOf(call.store, "inbox")) {
            // A message without a readable "readFlag" setting counts by flagOf, the same test the
            // list and markAllRead use, so the three agree on what is unread.
            unread += flagOf(item, "readFlag") ? 0 : 1;
        }
        return nopOk(Json::object({{"unreadCount", unread}}));
    });
    operation(QStringLiteral("QorUmsInbox__markRead"), [](SimCall& call, const Json& params) {
        const QString id = textParam(params, "inboxId");
        for (Json& item : listOf(call.store, "inbox")) {
            // The id is taken from "inboxId" and, failing that, from "id", so messages written
            // either way can be marked.
            if (textOf(item.value("inboxId", item.value("id", Json()))) == id) {
                item["readFlag"] = true;
                return nopOk(true);
            }
        }
        // An unknown id is reported as false in a successful envelope; marking a message that is
        // already read gives true.
        return nopOk(false);
    });
    operation(QStringLiteral("QorUmsInbox__markAllRead"), [](SimCall& call, const Json&) {
        std::int64_t marked = 0;
        for (Json& item : listOf(call.store, "inbox")) {
            // Messages already read are skipped, so the reply is the number changed by this call,
            // and a second call returns 0.
            if (!flagOf(item, "readFlag")) {
                item["readFlag"] = true;
                ++marked;
            }
        }
        return nopOk(marked);
    });

    // Preferences.
    operation(QStringLiteral("QorUserPreference__qor_getMyPreferences"),
        [](SimCall& call, const Json&) { return nopOk(mapOf(call.store, "preferences")); });
    operation(QStringLiteral("QorUserPreference__qor_putMyPreference"), [](SimCall& call, const Json& params) {
        const QString key = textParam(params, "key");
        if (key.isEmpty()) {
            return nopError(400, QStringLiteral("pref.key-required"), QStringLiteral("key is required"));
        }
        // An existing preference is overwritten. A missing "value" is stored as null and the key
        // remains, unlike after a delete.
        mapOf(call.store, "preferences")[key.toStdString()] = params.value("value", Json());
        return nopOk(Json());
    });
    operation(QStringLiteral("QorUserPreference__qor_deleteMyPreference"), [](SimCall& call, const Json& params) {
        Json& prefs = mapOf(call.store, "preferences");
        // erase() reports how many entries it removed, so the reply is true if the preference
        // existed and false if not.
        return nopOk(prefs.erase(textParam(params, "key").toStdString()) > 0);
    });

    // Password change: the old password must match the one on record (any, when none is).
    operation(QStringLiteral("NopAuthUser__qor_changeMyPassword"), [](SimCall& call, const Json& params) {
        const Json data = params.value("data", Json::object());
        const Json* user = call.store.findUser(call.userId());
        // Passwords are kept by e-mail, the same key the sign-in form's handler checks, so a
        // change takes effect at the next sign-in there.
        const std::string email = user ? user->value("email", std::string()) : std::string();
        Json& passwords = mapOf(call.store, "passwords");
        // The old password is checked first, so a caller with a wrong one gets that error even if
        // the new one is too short as well.
        if (passwords.contains(email) && passwords[email] != data.value("oldPassword", Json())) {
            return nopError(
                400, QStringLiteral("nop.err.auth.wrong-password"), QStringLiteral("Old password is wrong"));
        }
        // Five characters are refused and six are enough; no other rule applies.
        if (textOf(data.value("newPassword", Json())).size() < 6) {
            return nopError(
                400, QStringLiteral("nop.err.auth.weak-password"), QStringLiteral("New password is too short"));
        }
        passwords[email] = data["newPassword"];
        return nopOk(Json());
    });

    // Plain files (attachment downloads); no token.
    endpoint(QStringLiteral("GET"), QStringLiteral("/files/{id}"), [](SimCall& call) {
        const Json& files = mapOf(call.store, "files");
        const std::string id = call.request.params.value(QStringLiteral("id")).toStdString();
        // Answers with a real HTTP 404 and plain text, because a download is not an operation and
        // has no envelope.
        if (!files.contains(id)) {
            return SimResponse::raw(404, "Not Found", "no such file");
        }
        SimResponse r;
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
        // Decodes the base64 text kept by storeAttachment or the seeding; an entry without content
        // gives an empty body.
        r.body = QByteArray::fromBase64(QByteArray::fromStdString(files[id].value("contentBase64", std::string())));
        return r;
    });
}

// Appends `count` work orders with people, references and history, built straight into the store
// without the operations above. The ids restart at WO-S001 on each call.
void PlatformSim::seedWorkorders(int count, std::int64_t newest)
{
    static const char* const types[] = {"GENERAL", "ALARM_PROCESSING", "DEVICE_MAINTENANCE", "INSTALLATION_DEBUGGING"};
    static const char* const events[] = {"CREATE", "ASSIGN", "ADD_COLLABORATOR", "ADD_REF", "SET_STATUS", "UPDATE",
        "COMMENT", "UNASSIGN", "REMOVE_COLLABORATOR", "REMOVE_REF", "COMMENT"};
    static const char* const files[][2]
        = {{"pier.jpg", "cGljdHVyZQ=="}, {"run.exe", "TVqQAAMAAAAEAAAA"}, {"report.pdf", "JVBERi0xLjQ="}};
    Json& list = listOf(m_store, "workorders");
    QStringList userIds;
    for (const Json& u : m_store.users()) {
        userIds << textOf(u.value("id", Json::object()).value("id", Json()));
    }
    // The code below picks people by remainder, so the list must not be empty; a made-up id avoids
    // a division by zero.
    if (userIds.isEmpty()) {
        userIds << QStringLiteral("seed-user");
    }
    for (int i = 1; i <= count; ++i) {
        const QString id = QStringLiteral("WO-S%1").arg(i, 3, 10, QLatin1Char('0'));
        // One hour apart going back in time, so the lowest number is the newest and comes first in
        // the sorted page.
        const std::int64_t created = newest - std::int64_t(i) * 3'600'000;
        const QString creator = userIds[i % userIds.size()];
        // The assignee is the next user after the creator, wrapping round: with 2 users, work
        // order 1 is created by entry 1 and assigned to entry 0. With a single user both are the
        // same.
        const QString assignee = userIds[(i + 1) % userIds.size()];
        Json workorder = Json::object();
        workorder["id"] = id.toStdString();
        workorder["workorderType"] = types[i % 4];
        workorder["title"] = QStringLiteral("Seeded work order %1").arg(i).toStdString();
        workorder["description"] = QStringLiteral("Check the readings of point %1").arg(i).toStdString();
        workorder["status"] = kStatuses[i % 4];
        workorder["createdBy"] = creator.toStdString();
        workorder["createTime"] = created;
        Json view = Json::object();
        view["workorder"] = workorder;
        view["creator"] = userInfo(m_store, creator);
        view["assignees"] = Json::array({userInfo(m_store, assignee)});
        // The assignee is entered in "refs" as well as in "assignees", the pairing that
        // applyRefAction relies on when it removes someone.
        view["refs"] = Json::array(
            {Json::object({{"refRole", "ASSIGNEE"}, {"entityType", "USER"}, {"entityId", assignee.toStdString()}})});
        view["collaborators"] = Json::array();
        // Every third work order also has a collaborator, again in both lists.
        if (i % 3 == 0) {
            const QString collaborator = userIds[(i + 2) % userIds.size()];
            view["collaborators"].push_back(userInfo(m_store, collaborator));
            view["refs"].push_back(Json::object(
                {{"refRole", "COLLABORATOR"}, {"entityType", "USER"}, {"entityId", collaborator.toStdString()}}));
        }
        view["relatedAlarms"] = Json::array();
        Json history = Json::array();
        // Each work order gets the same sequence of events, one minute apart from its creation, so
        // that a history view has all these event types to show. The sequence is a sample and does
        // not lead up to the people listed in the view.
        for (std::size_t k = 0; k < std::size(events); ++k) {
            Json event = Json::object();
            event["id"] = QStringLiteral("%1-ev-%2").arg(id).arg(k + 1).toStdString();
            event["workorderId"] = id.toStdString();
            event["eventType"] = events[k];
            event["actorUserId"] = creator.toStdString();
            event["createTime"] = created + std::int64_t(k) * 60'000;
            if (std::string(events[k]) == "SET_STATUS") {
                // Matches the status given to the work order above, so that the history and the
                // current state agree.
                event["toStatus"] = kStatuses[i % 4];
            } else if (std::string(events[k]) == "UPDATE") {
                event["updateTitle"] = workorder["title"];
            } else if (std::string(events[k]) == "COMMENT") {
                event["comment"] = QStringLiteral("Note %1 on %2").arg(k + 1).arg(id).toStdString();
                // The files rotate with the work order and the event: for work order 1, the
                // comment at k = 6 takes (1 + 6) % 3 = 1, "run.exe", and the one at k = 10 takes
                // 11 % 3 = 2, "report.pdf".
                const auto& file = files[(std::size_t(i) + k) % std::size(files)];
                const QString fileId = QStringLiteral("%1-f%2").arg(id).arg(k + 1);
                // Written directly and not through storeAttachment, which would assign a random
                // id; here the id can be foretold, such as "WO-S001-f7" for the event
                // "WO-S001-ev-7".
                mapOf(m_store, "files")[fileId.toStdString()]
                    = Json::object({{"fileName", file[0]}, {"contentBase64", file[1]}});
                event["detailJson"] = Json::object(
                    {{"attachment", Json::object({{"attachmentId", fileId.toStdString()}, {"fileName", file[0]}})}});
            }
            history.push_back(std::move(event));
        }
        view["events"] = std::move(history);
        list.push_back(std::move(view));
    }
}

// Appends `count` alarms for one originator, a minute apart going back from `newest`. Status
// repeats after 4 and severity after 5, so 20 alarms cover each pairing once.
void PlatformSim::seedAlarms(const QString& originatorType, const QString& originatorId, int count, std::int64_t newest)
{
    static const char* const severities[] = {"CRITICAL", "MAJOR", "MINOR", "WARNING", "INDETERMINATE"};
    static const char* const statuses[] = {"ACTIVE_UNACK", "ACTIVE_ACK", "CLEARED_UNACK", "CLEARED_ACK"};
    for (int i = 1; i <= count; ++i) {
        const std::int64_t created = newest - std::int64_t(i) * 60'000;
        const std::string status = statuses[i % 4];
        Json alarm = Json::object();
        alarm["id"] = Json::object({{"entityType", "ALARM"}, {"id", SimStore::newUuid().toStdString()}});
        alarm["createdTime"] = created;
        alarm["type"] = QStringLiteral("Seeded alarm %1").arg(i).toStdString();
        alarm["originator"]
            = Json::object({{"entityType", originatorType.toStdString()}, {"id", originatorId.toStdString()}});
        alarm["severity"] = severities[i % 5];
        alarm["status"] = status;
        // The underscore matters: "ACTIVE_ACK" ends with "_ACK" while "ACTIVE_UNACK" does not.
        // Both flags are derived from the status so that they cannot disagree with it.
        alarm["acknowledged"] = status.ends_with("_ACK");
        alarm["cleared"] = status.starts_with("CLEARED");
        alarm["startTs"] = created;
        alarm["endTs"] = created;
        // Zero stands for "not yet". For a CLEARED_ACK alarm the acknowledgement falls 1 second
        // after creation and the clearing 2 seconds after, so the times are in a plausible order.
        alarm["ackTs"] = status.ends_with("_ACK") ? Json(created + 1000) : Json(0);
        alarm["clearTs"] = status.starts_with("CLEARED") ? Json(created + 2000) : Json(0);
        alarm["propagate"] = true;
        alarm["details"] = Json::object({{"data", QStringLiteral("value %1 mm").arg(i).toStdString()}});
        m_store.alarms().push_back(std::move(alarm));
    }
}

} // namespace platformsim
