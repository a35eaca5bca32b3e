#pragma once

#include "core/json.h"
#include "platform/entity_id.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brenmor_client {

class ThingsboardClient;

// One department of the platform's organisation. Texts are read leniently: any value
// as its text form, trimmed; an empty text counts as absent.
struct NopDepartment {
    QString id;
    QString name;
    std::optional<QString> parentId;
    int level = 0; // the depth in the department tree; 0 from both readers

    bool operator==(const NopDepartment&) const = default;

    // Two spaces per level, then the name.
    QString pickerText() const;

    // "name" from "deptName", else "name".
    static NopDepartment fromJson(const Json& map);
    // The owner form: "name" from "name", else "deptName".
    static NopDepartment fromOwnerOrg(const Json& map);
    QString toString() const;
};

namespace detail {
struct NopPageFields {
    std::int64_t total = 0;
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
};
// Throws JsonReadError at `what` for an item list longer than a page may be
// (inputlimits::kPlatformPageItems).
void requireNopPageSize(const Json& items, const char* what);
// Hands every map of the page's item list to `readItem`, in order; gives the page fields.
NopPageFields readNopPage(const Json& map, const std::function<void(const Json& item)>& readItem);
} // namespace detail

// One page of a list operation. The items come from the first of "items", "data",
// "list" that is present and not null (a value that is not a list gives none; elements
// that are not maps are skipped); "total" from the first of "total", "totalElements",
// "count" read as an integer, else the number of items read. A list longer than a page
// may be fails the read.
template <typename T> struct NopPageData {
    std::vector<T> items;
    std::int64_t total = 0;
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;

    static NopPageData fromJson(const Json& map, const std::function<T(const Json& item)>& readItem)
    {
        NopPageData page;
        const detail::NopPageFields fields
            = detail::readNopPage(map, [&](const Json& item) { page.items.push_back(readItem(item)); });
        page.total = fields.total;
        page.offset = fields.offset;
        page.limit = fields.limit;
        return page;
    }
};

// The operation calls of the platform: one POST of "/r/<Object>__<method>" whose reply
// comes in a status envelope (see unwrapNopReply). Also the department operations of
// the project and device editing pages. Keeps no state between calls.
class NopService {
public:
    explicit NopService(ThingsboardClient& client)
        : m_client(client)
    {
    }

    // Posts the parameters (a JSON object; {} when empty) and gives the unwrapped
    // result. Fails with ThingsboardError: the envelope's error, the POST's failure, or
    // a reply text that is not JSON.
    QCoro::Task<Json> call(QString operation, Json params);
    // As call, with the parameters already written out as JSON (a large attachment is
    // put into the body once, without passing through JSON texts).
    QCoro::Task<Json> callWithBody(QString operation, QByteArray body);
    // As callWithBody, with the body in parts sent one after another without joining them.
    QCoro::Task<Json> callWithBodyParts(QString operation, QList<QByteArray> parts);

    // All departments (the first 500) in tree order with their levels: children after
    // their parent, siblings by name (code unit order); a department whose parent is
    // not listed is a root; departments without id or name are left out.
    QCoro::Task<std::vector<NopDepartment>> getDepartments();
    // The department that owns an asset or a device; nothing for other entity types
    // (no request) and when the reply names no department with id and name. A reply
    // that is not a JSON object fails (JsonReadError).
    QCoro::Task<std::optional<NopDepartment>> getEntityOwnerDepartment(EntityId entityId);
    QCoro::Task<> assignEntitiesToDepartment(QStringList entityIds, EntityType entityType, QString departmentId);

private:
    ThingsboardClient& m_client;
};

// The tree order of a department list (exposed for tests): see getDepartments().
std::vector<NopDepartment> buildDepartmentTreeList(const std::vector<NopDepartment>& departments);

} // namespace brenmor_client
