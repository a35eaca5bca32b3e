/*
 * Reads the platform's page envelope, writes pages as text and turns a PageLink into query
 * parameters. PageData<T> leaves the parts that do not depend on the item type to readPage and
 * pageText here: readPage checks the envelope and hands out the items through a callback, and the
 * template collects them.
 */
#include "platform/page_data.h"

#include "core/input_limits.h"
#include "platform/platform_record_json.h"

namespace brenmor_client {

namespace detail {

PageFields readPage(const Json& json, const std::function<void(const Json& item, const std::string& path)>& readItem)
{
    JsonObjectReader r(json, "PageData");
    const Json& list = r.requireArray("data");
    PageFields fields;
    fields.totalPages = requireInt(r, "totalPages");
    fields.totalElements = requireInt(r, "totalElements");
    fields.hasNext = r.requireBoolean("hasNext");
    // Comes after the required fields and before the first item, so an overlong list fails without
    // any item being read.
    if (list.size() > std::size_t(inputlimits::kPlatformPageItems)) {
        r.fail("data", pageTooLongText(list.size()));
    }
    std::size_t i = 0;
    for (const Json& item : list) {
        // The index counts from 0, so the path of the third item ends in "[2]".
        readItem(item, r.pathOf("data") + "[" + std::to_string(i++) + "]");
    }
    return fields;
}

// Shared with the reader of operation pages, so both report an overlong list in the same words.
std::string pageTooLongText(std::size_t items)
{
    return "holds " + std::to_string(items) + " items, more than the " + std::to_string(inputlimits::kPlatformPageItems)
        + " a page may hold";
}

QString pageText(const QStringList& items, const PageFields& fields)
{
    QString text = QStringLiteral("PageData{data: ");
    // Items stand on lines of their own; without items the line breaks are left out too, giving
    // "PageData{data: , totalPages: 0" and so on.
    if (!items.isEmpty()) {
        text += QLatin1Char('\n') + items.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    text += QStringLiteral(", totalPages: ") + QString::number(fields.totalPages) + QStringLiteral(", totalElements: ")
        + QString::number(fields.totalElements) + QStringLiteral(", hasNext: ")
        + (fields.hasNext ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('}');
    return text;
}

} // namespace detail

QString SortOrder::toString() const
{
    return TextForm(QStringLiteral("SortOrder")).field("property", property).field("direction", direction).str();
}

QueryParams PageLink::toQueryParameters() const
{
    QueryParams params;
    params.emplace_back(QStringLiteral("pageSize"), QString::number(pageSize));
    params.emplace_back(QStringLiteral("page"), QString::number(page));
    // Both sort parameters go out together or not at all. A default PageLink gives just pageSize
    // 10 and page 0.
    if (sortOrder) {
        params.emplace_back(QStringLiteral("sortProperty"), sortOrder->property);
        params.emplace_back(QStringLiteral("sortOrder"), toShortString(sortOrder->direction));
    }
    return params;
}

QString PageLink::toString() const
{
    return TextForm(QStringLiteral("PageLink"))
        .field("pageSize", pageSize)
        .field("page", page)
        .field("sortOrder", sortOrder)
        .str();
}

} // namespace brenmor_client
