/*
 * Runs the platform's operation calls and builds the department list, owner lookup and bulk
 * assignment on them. Control narrows from call through callWithBody to callWithBodyParts, which
 * sends the POST and unwraps the reply. The owner lookup is the exception: it is a plain GET of
 * the entity's info. Department replies are read leniently, filtered, and ordered by
 * buildDepartmentTreeList. The coroutines use m_client through `this`, so the service and its
 * client must outlive a running task.
 */
#include "platform/nop_service.h"

#include "core/input_limits.h"
#include "core/json_read.h"
#include "platform/http_pipeline.h"
#include "platform/nop_json.h"
#include "platform/nop_reply.h"
#include "platform/page_data.h"
#include "platform/request_options.h"
#include "platform/text_form.h"
#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

namespace brenmor_client {

namespace {

// Merges missing, null and blank into an empty text, which callers then test with isEmpty.
QString lenientText(const Json& map, const char* key)
{
    return nopjson::text(nopjson::member(map, key)).value_or(QString());
}

} // namespace

QString NopDepartment::pickerText() const
{
    // Level 2 puts four blanks before the name; the indentation shows the tree in a flat list.
    return QString(level * 2, QLatin1Char(' ')) + name;
}

NopDepartment NopDepartment::fromJson(const Json& map)
{
    NopDepartment d;
    d.id = lenientText(map, "id");
    d.name = nopjson::text(nopjson::firstMember(map, {"deptName", "name"})).value_or(QString());
    d.parentId = nopjson::text(nopjson::member(map, "parentId"));
    return d;
}

NopDepartment NopDepartment::fromOwnerOrg(const Json& map)
{
    NopDepartment d;
    d.id = lenientText(map, "id");
    d.name = nopjson::text(nopjson::firstMember(map, {"name", "deptName"})).value_or(QString());
    d.parentId = nopjson::text(nopjson::member(map, "parentId"));
    return d;
}

QString NopDepartment::toString() const
{
    return QStringLiteral("NopDepartment{id: %1, name: %2, parentId: %3, level: %4}")
        .arg(id, name, parentId.value_or(QStringLiteral("null")))
        .arg(level);
}

namespace detail {

void requireNopPageSize(const Json& items, const char* what)
{
    // Callers check this before reading the first item, so an oversized list costs no item reads.
    if (items.size() > std::size_t(inputlimits::kPlatformPageItems)) {
        throw JsonReadError(what, pageTooLongText(items.size()));
    }
}

NopPageFields readNopPage(const Json& map, const std::function<void(const Json& item)>& readItem)
{
    NopPageFields fields;
    // Counts just the objects handed on, not the length of the list.
    std::int64_t read = 0;
    const Json* list = nopjson::firstMember(map, {"items", "data", "list"});
    if (list && list->is_array()) {
        requireNopPageSize(*list, "NopPageData");
        for (const Json& item : *list) {
            if (item.is_object()) {
                readItem(item);
                ++read;
            }
        }
    }
    // For a list of two objects and the number 5, with no total given, this yields 2. A first
    // present key that is not an integer also leads to the count; the later keys are not tried.
    fields.total = nopjson::integer(nopjson::firstMember(map, {"total", "totalElements", "count"})).value_or(read);
    fields.offset = nopjson::integer(nopjson::member(map, "offset"));
    fields.limit = nopjson::integer(nopjson::member(map, "limit"));
    return fields;
}

} // namespace detail

// Groups the departments by parent, sorts each group by name, then walks depth first from the
// root. With Ops (id 1), Lab (id 2, parent 1) and Annex (id 3, parent 9, not listed) the result is
// Annex at level 0, Ops at level 0, Lab at level 1.
std::vector<NopDepartment> buildDepartmentTreeList(const std::vector<NopDepartment>& departments)
{
    // All ids are gathered before grouping, because a child may come before its parent in the
    // input.
    std::set<QString> ids;
    for (const NopDepartment& d : departments) {
        ids.insert(d.id);
    }
    // Child lists by parent key; the empty key is the root (ids are never empty here).
    std::map<QString, std::vector<const NopDepartment*>> children;
    for (const NopDepartment& d : departments) {
        const bool parentListed = d.parentId && !d.parentId->isEmpty() && ids.count(*d.parentId) > 0;
        // The lists hold pointers into `departments`, which must not change until the walk is
        // done.
        children[parentListed ? *d.parentId : QString()].push_back(&d);
    }
    for (auto& [key, list] : children) {
        // Stable, so siblings with the same name keep their input order.
        std::stable_sort(list.begin(), list.end(), [](const NopDepartment* a, const NopDepartment* b) {
            return QString::compare(a->name, b->name, Qt::CaseSensitive) < 0;
        });
    }
    std::vector<NopDepartment> out;
    // The children of an id are walked once, so repeated ids cannot loop.
    std::set<QString> walked;
    std::function<void(const QString&, int)> walk = [&](const QString& key, int depth) {
        // Two entries with the same id both appear in the result, but the children follow just the
        // first of them.
        if (!walked.insert(key).second) {
            return;
        }
        const auto it = children.find(key);
        if (it == children.end()) {
            return;
        }
        for (const NopDepartment* child : it->second) {
            // Works on a copy, as the level is set here and the input is const.
            NopDepartment d = *child;
            d.level = depth;
            // The parent goes out before the walk goes down, which places each subtree directly
            // behind its parent.
            out.push_back(d);
            walk(child->id, depth + 1);
        }
    };
    walk(QString(), 0);
    return out;
}

QCoro::Task<Json> NopService::call(QString operation, Json params)
{
    // Null would be written as the JSON text "null"; the operation is to get an object.
    if (params.is_null()) {
        params = Json::object();
    }
    QCoro::Task<Json> calling = callWithBody(std::move(operation), dumpJsonBytes(params));
    co_return co_await std::move(calling);
}

QCoro::Task<Json> NopService::callWithBody(QString operation, QByteArray body)
{
    QList<QByteArray> parts;
    parts.append(std::move(body));
    QCoro::Task<Json> calling = callWithBodyParts(std::move(operation), std::move(parts));
    co_return co_await std::move(calling);
}

QCoro::Task<Json> NopService::callWithBodyParts(QString operation, QList<QByteArray> parts)
{
    // Accepts the name with or without one leading slash: "/NopAuthDept__findPage" and
    // "NopAuthDept__findPage" both lead to "/r/NopAuthDept__findPage".
    if (operation.startsWith(QLatin1Char('/'))) {
        operation.remove(0, 1);
    }
    HttpRequest request;
    request.method = HttpMethod::post;
    request.path = QStringLiteral("/r/") + operation;
    // One part travels as an ordinary body; several parts, or none, go into bodyParts.
    if (parts.size() == 1) {
        request.body = std::move(parts.front());
    } else {
        request.bodyParts = std::move(parts);
    }
    request.options = defaultHttpOptions();
    HttpResponse response = co_await m_client.send(std::move(request));
    // Covers the unwrapping alone; what send throws passes through unchanged. The exception is
    // kept and converted after the handler, so a JsonReadError from the reply text also reaches
    // the caller as a ThingsboardError.
    std::exception_ptr failure;
    Json result;
    try {
        result = unwrapNopReply(std::move(response));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        throw toThingsboardError(failure);
    }
    co_return std::move(result);
}

QCoro::Task<std::vector<NopDepartment>> NopService::getDepartments()
{
    Json query = Json::object();
    query["offset"] = 0;
    query["limit"] = 500;
    Json params = Json::object();
    // The parameters become {"query": {"offset": 0, "limit": 500}}.
    params["query"] = std::move(query);
    const Json result = co_await call(QStringLiteral("NopAuthDept__findPage"), std::move(params));
    std::vector<NopDepartment> read;
    const Json* items = nopjson::member(result, "items");
    // A result without an item list counts as no departments, not as an error.
    if (!items || !items->is_array()) {
        co_return read;
    }
    detail::requireNopPageSize(*items, "NopAuthDept__findPage");
    for (const Json& item : *items) {
        if (!item.is_object()) {
            continue;
        }
        NopDepartment d = NopDepartment::fromJson(item);
        // The tree builder uses the empty text as the key of its root, so a department without an
        // id must not get there.
        if (!d.id.isEmpty() && !d.name.isEmpty()) {
            read.push_back(std::move(d));
        }
    }
    co_return buildDepartmentTreeList(read);
}

QCoro::Task<std::optional<NopDepartment>> NopService::getEntityOwnerDepartment(EntityId entityId)
{
    QString path;
    if (entityId.entityType() == EntityType::ASSET) {
        path = QStringLiteral("/api/asset/info/");
    } else if (entityId.entityType() == EntityType::DEVICE) {
        path = QStringLiteral("/api/device/info/");
    } else {
        // Ends before any request, as just these two types have an info path here.
        co_return std::nullopt;
    }
    const HttpResponse response = co_await m_client.get(path + encodePathSegment(entityId.id()), defaultHttpOptions());
    const Json* body = optionalJsonBody(response, "EntityInfo");
    // A missing body means no owner, while a body of another kind than an object is an error.
    if (body && !body->is_object()) {
        throw JsonReadError("EntityInfo", std::string("expected object, got ") + jsonread::typeName(*body));
    }
    const Json* owner = body ? nopjson::member(*body, "ownerOrg") : nullptr;
    if (!owner || !owner->is_object()) {
        co_return std::nullopt;
    }
    NopDepartment d = NopDepartment::fromOwnerOrg(*owner);
    // An owner needs both id and name to count; one without the other is reported as no owner.
    if (d.id.isEmpty() || d.name.isEmpty()) {
        co_return std::nullopt;
    }
    co_return d;
}

// Sends all ids in one call and drops the result. An error in the envelope still throws through
// call, and an empty id list is sent as an empty array.
QCoro::Task<> NopService::assignEntitiesToDepartment(QStringList entityIds, EntityType entityType, QString departmentId)
{
    Json ids = Json::array();
    for (const QString& id : entityIds) {
        ids.push_back(id.toStdString());
    }
    Json params = Json::object();
    params["tbEntityType"] = toShortString(entityType).toStdString();
    params["targetDeptId"] = departmentId.toStdString();
    params["tbEntityIds"] = std::move(ids);
    co_await call(QStringLiteral("QorTbResourceRef__batchAssignByTbEntityId"), std::move(params));
}

} // namespace brenmor_client
