#pragma once

#include "core/json.h"
#include "platform/enum_text.h"
#include "platform/http_types.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brenmor_client {

namespace detail {

struct PageFields {
    std::int64_t totalPages = 0;
    std::int64_t totalElements = 0;
    bool hasNext = false;
};

// Reads "data" (a required list, each element handed to `readItem` with its path),
// "totalPages", "totalElements" and "hasNext" (all required). Throws JsonReadError, also
// for a list longer than a page may be (inputlimits::kPlatformPageItems).
PageFields readPage(const Json& json, const std::function<void(const Json& item, const std::string& path)>& readItem);
// The reason a page reader fails with for a list of `items` rows, more than a page may hold.
std::string pageTooLongText(std::size_t items);
QString pageText(const QStringList& items, const PageFields& fields);

} // namespace detail

// One page of a platform listing.
template <typename T> struct PageData {
    std::vector<T> data;
    std::int64_t totalPages = 0;
    std::int64_t totalElements = 0;
    bool hasNext = false;

    bool operator==(const PageData&) const = default;

    // `readItem` reads one element; a failing element fails the whole page.
    static PageData fromJson(const Json& json, const std::function<T(const Json& item)>& readItem)
    {
        PageData page;
        const detail::PageFields fields = detail::readPage(
            json, [&](const Json& item, const std::string&) { page.data.push_back(readItem(item)); });
        page.totalPages = fields.totalPages;
        page.totalElements = fields.totalElements;
        page.hasNext = fields.hasNext;
        return page;
    }

    // Needs the item type's toJson(); instantiate where the JSON library is included.
    auto toJson() const
    {
        using JsonT = decltype(std::declval<const T&>().toJson());
        JsonT out = JsonT::object();
        JsonT items = JsonT::array();
        for (const T& item : data) {
            items.push_back(item.toJson());
        }
        out["data"] = std::move(items);
        out["totalPages"] = totalPages;
        out["totalElements"] = totalElements;
        out["hasNext"] = hasNext;
        return out;
    }

    // "PageData{data: " + one item per line + ", totalPages: n, totalElements: n, hasNext: b}".
    QString toString() const
    {
        QStringList items;
        for (const T& item : data) {
            items << item.toString();
        }
        return detail::pageText(items, {totalPages, totalElements, hasNext});
    }
};

enum class Direction { ASC, DESC };

template <> struct EnumTexts<Direction> {
    static constexpr const char* name = "Direction";
    static constexpr std::array<const char*, 2> texts = {"ASC", "DESC"};
};

struct SortOrder {
    QString property;
    Direction direction = Direction::ASC;

    bool operator==(const SortOrder&) const = default;
    QString toString() const;
};

// The page wanted from a listing.
struct PageLink {
    int pageSize = 10;
    int page = 0; // the first page is 0
    std::optional<SortOrder> sortOrder;

    bool operator==(const PageLink&) const = default;

    // "pageSize", "page", then "sortProperty" and "sortOrder" when sorted.
    QueryParams toQueryParameters() const;
    QString toString() const;
};

} // namespace brenmor_client
