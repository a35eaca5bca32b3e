/*
 * Sends the inbox requests through NopService and turns the loosely typed replies into plain
 * values. Each method builds a JSON parameter object, awaits the call and reads the reply; a page
 * reply is read by UmsInboxPage, which reads its elements through UmsInboxItem. Members that are
 * missing or unreadable become an empty text, 0 or false.
 */
#include "platform/ums_message_service.h"

#include "core/json_read.h"
#include "platform/nop_json.h"
#include "platform/nop_service.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

namespace {

QString inboxText(const Json* value)
{
    if (!value || value->is_null()) {
        return {};
    }
    return jsonread::textForm(*value).trimmed();
}

// The integer reading comes first and the date reading is the fallback, so "1970-01-01T00:00:01Z"
// gives 1000. A result of 0 can mean absent, unparsable or the epoch itself.
std::int64_t inboxTime(const Json* value)
{
    if (const std::optional<std::int64_t> ms = nopjson::integer(value)) {
        return *ms;
    }
    const QString text = inboxText(value);
    if (text.isEmpty()) {
        return 0;
    }
    const std::optional<QDateTime> parsed = nopjson::isoDateTime(text);
    return parsed ? parsed->toMSecsSinceEpoch() : 0;
}

// The static object outlives the call, so callers can bind a reference to either a real map or
// this one without a copy.
const Json& emptyMap()
{
    static const Json kEmpty = Json::object();
    return kEmpty;
}

} // namespace

UmsInboxItem UmsInboxItem::fromJson(const Json& map)
{
    UmsInboxItem item;
    item.inboxId = inboxText(nopjson::firstMember(map, {"inboxId", "id"}));
    item.title = inboxText(nopjson::member(map, "title"));
    item.content = inboxText(nopjson::member(map, "content"));
    item.level = inboxText(nopjson::member(map, "level"));
    inboxText(nopjson::member(map, "bizType")); // read, not kept
    item.createdAt = inboxTime(nopjson::firstMember(map, {"createdAt", "createdTime"}));
    item.readFlag = nopjson::flag(nopjson::member(map, "readFlag")).value_or(false);
    return item;
}

UmsInboxPage UmsInboxPage::fromJson(const Json& value)
{
    const Json& map = value.is_object() ? value : emptyMap();
    UmsInboxPage page;
    if (const Json* items = nopjson::member(map, "items"); items && items->is_array()) {
        detail::requireNopPageSize(*items, "UmsInboxPage");
        for (const Json& element : *items) {
            // An element that is not a map is read as an empty one, ends up without an id and is
            // dropped below: [{"id": "7"}, 5] gives one item.
            UmsInboxItem item = UmsInboxItem::fromJson(element.is_object() ? element : emptyMap());
            if (!item.inboxId.isEmpty()) {
                page.items.push_back(std::move(item));
            }
        }
    }
    page.hasMore = nopjson::flag(nopjson::member(map, "hasMore")).value_or(false);
    // Read, not kept: "total", "unreadCount", "nextSince".
    nopjson::integer(nopjson::member(map, "total"));
    nopjson::integer(nopjson::member(map, "unreadCount"));
    nopjson::text(nopjson::member(map, "nextSince"));
    return page;
}

QCoro::Task<UmsInboxPage> UmsMessageService::getMyInbox(int offset, bool unreadOnly)
{
    Json params = Json::object();
    // The offset goes out as given and is not multiplied by the page size; the limit is always
    // kPageSize.
    params["offset"] = offset;
    params["limit"] = kPageSize;
    params["unreadOnly"] = unreadOnly;
    const Json result = co_await m_nop.call(QStringLiteral("QorUmsInbox__getMyInbox"), std::move(params));
    co_return UmsInboxPage::fromJson(result);
}

QCoro::Task<std::int64_t> UmsMessageService::getUnreadCount()
{
    const Json result = co_await m_nop.call(QStringLiteral("QorUmsInbox__getInboxConnectInfo"), Json::object());
    co_return nopjson::integer(nopjson::member(result, "unreadCount")).value_or(0);
}

QCoro::Task<bool> UmsMessageService::markRead(QString inboxId)
{
    Json params = Json::object();
    params["inboxId"] = inboxId.toStdString();
    const Json result = co_await m_nop.call(QStringLiteral("QorUmsInbox__markRead"), std::move(params));
    // The reply itself is the flag here, unlike getUnreadCount, which looks up a member of the
    // reply.
    co_return nopjson::flag(&result).value_or(false);
}

QCoro::Task<std::int64_t> UmsMessageService::markAllRead()
{
    const Json result = co_await m_nop.call(QStringLiteral("QorUmsInbox__markAllRead"), Json::object());
    co_return nopjson::integer(&result).value_or(0);
}

} // namespace brenmor_client
