#pragma once

// The work-order list apart from its widgets: the filters and the applied search, pages
// of 20 loaded by key, the load generation that drops late replies, and the delete
// right of the signed-in user.

#include "platform/user.h"
#include "platform/workorder.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class AppL10n;

class WorkorderListModel {
public:
    static constexpr int kPageSize = 20;
    static constexpr int kSearchDebounceMs = 320;

    // One page load; its answer counts only while `generation` is current.
    struct Request {
        quint64 generation = 0;
        int key = 0;
        int offset = 0;
        std::optional<QString> search; // none when blank
        std::optional<QString> status;
        std::optional<QStringList> statuses;
        std::optional<QString> workorderType;

        bool operator==(const Request&) const = default;
    };

    const QString& searchText() const { return m_searchText; }
    const std::optional<QString>& statusFilter() const { return m_statusFilter; }
    const std::optional<QString>& typeFilter() const { return m_typeFilter; }
    quint64 generation() const { return m_generation; }

    const std::vector<brenmor_client::WorkorderView>& items() const { return m_items; }
    int loadedPages() const { return m_nextKey; }
    bool hasNext() const { return m_hasNext; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    bool firstPageFailed() const { return m_error && m_nextKey == 0; }
    bool showsEmpty() const { return !m_loading && !m_error && m_nextKey > 0 && m_items.empty(); }

    // The next page to load, when one is due (nothing loading, more to come, no error
    // waiting for a retry).
    std::optional<Request> next();
    // After a failure: the same page again.
    std::optional<Request> retry();
    // A new generation from key 0; a reply still on its way is dropped.
    Request reload();

    // False when the request is stale (dropped).
    bool applyPage(const Request& request, std::vector<brenmor_client::WorkorderView> items, std::int64_t total);
    bool failPage(const Request& request, const QString& error);

    // A chosen drop-down value ("" for all). True when the filter changed (the caller
    // reloads); choosing the current value does nothing.
    bool chooseStatus(const QString& value);
    bool chooseType(const QString& value);
    // The debounced search box text: true when its trimmed form differs from the
    // applied search, which then takes it (the caller reloads).
    bool applySearch(const QString& typed);

    // The status menu's options in order: "__UNCLOSED__", "" (all), then the four codes.
    static QStringList statusOptions();
    // The type menu's options: "" (all), then the four type codes.
    static QStringList typeOptions();
    QString statusCaption(const AppL10n& t) const;
    QString typeCaption(const AppL10n& t) const;
    static QString statusOptionLabel(const AppL10n& t, const QString& value);
    static QString typeOptionLabel(const AppL10n& t, const QString& value);
    // The option marked in a menu: the filter's value, "" for all.
    QString markedStatus() const { return m_statusFilter.value_or(QString()); }
    QString markedType() const { return m_typeFilter.value_or(QString()); }

    // The signed-in user (none until loaded, or when loading failed).
    void setUser(std::optional<brenmor_client::User> user) { m_user = std::move(user); }
    const std::optional<brenmor_client::User>& user() const { return m_user; }
    // Only a loaded user with an administrator role may delete.
    bool canDelete() const;

private:
    Request requestFor(int key) const;

    QString m_searchText;
    std::optional<QString> m_statusFilter = QStringLiteral("__UNCLOSED__");
    std::optional<QString> m_typeFilter;
    quint64 m_generation = 0;
    std::vector<brenmor_client::WorkorderView> m_items;
    int m_nextKey = 0;
    bool m_hasNext = true;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<brenmor_client::User> m_user;
};

// The card's meta texts.
namespace workordercard {
// The creator's label, else createdBy, else "-".
QString creatorText(const brenmor_client::WorkorderView& view);
// The assignees' labels joined with "、", or `unassigned` when none has one.
QString assigneesText(const brenmor_client::WorkorderView& view, const QString& unassigned);
// The collaborators' labels joined the same way (empty: the line is left out).
QString collaboratorsText(const brenmor_client::WorkorderView& view);
} // namespace workordercard
