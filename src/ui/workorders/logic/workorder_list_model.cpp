/*
 * Holds the state of the paged list: filters and search go into each Request, and arriving pages
 * are appended in key order. next(), retry() and reload() set the loading flag and give out a
 * Request; applyPage() or failPage() must be called with it, or next() and retry() stay blocked.
 * Changing a filter or the search keeps the loaded rows, so the caller has to call reload()
 * afterwards or later pages would mix with rows of the old choice.
 */
#include "ui/workorders/logic/workorder_list_model.h"

#include "app/l10n/app_l10n.h"
#include "ui/workorders/logic/workorder_labels.h"
#include "ui/workorders/logic/workorder_rules.h"

using brenmor_client::WorkorderView;

WorkorderListModel::Request WorkorderListModel::requestFor(int key) const
{
    Request r;
    r.generation = m_generation;
    r.key = key;
    // The offset counts rows, not pages: key 0 starts at row 0, key 2 at row 40.
    r.offset = key * kPageSize;
    if (!m_searchText.trimmed().isEmpty()) {
        r.search = m_searchText;
    }
    const WorkorderStatusArgs args = workorderStatusArgs(m_statusFilter);
    r.status = args.status;
    r.statuses = args.statuses;
    r.workorderType = m_typeFilter;
    return r;
}

std::optional<WorkorderListModel::Request> WorkorderListModel::next()
{
    // A stored error blocks this path, so repeated calls cannot keep asking for a page that has
    // just failed.
    if (m_loading || !m_hasNext || m_error) {
        return std::nullopt;
    }
    m_loading = true;
    return requestFor(m_nextKey);
}

std::optional<WorkorderListModel::Request> WorkorderListModel::retry()
{
    if (m_loading || !m_error) {
        return std::nullopt;
    }
    // The failure did not advance m_nextKey, so the request below is for the page that failed.
    m_error.reset();
    m_loading = true;
    return requestFor(m_nextKey);
}

WorkorderListModel::Request WorkorderListModel::reload()
{
    // Raised before requestFor() reads it. An open load of the old generation can then no longer
    // clear m_loading or add rows, which is why a reload need not wait for it.
    ++m_generation;
    m_items.clear();
    m_nextKey = 0;
    m_hasNext = true;
    m_error.reset();
    m_loading = true;
    return requestFor(0);
}

bool WorkorderListModel::applyPage(const Request& request, std::vector<WorkorderView> items, std::int64_t total)
{
    // The key test catches a second reply within one generation: once page 0 is in, m_nextKey is
    // 1, and another reply for key 0 would append its rows twice.
    if (request.generation != m_generation || request.key != m_nextKey) {
        return false;
    }
    m_loading = false;
    m_error.reset();
    // Worked out from the page's key and the reply's total, not from the number of rows received.
    m_hasNext = workorderListHasNext(request.key, total);
    m_items.insert(m_items.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    ++m_nextKey;
    return true;
}

bool WorkorderListModel::failPage(const Request& request, const QString& error)
{
    if (request.generation != m_generation || request.key != m_nextKey) {
        return false;
    }
    m_loading = false;
    // Rows already loaded stay in place, and m_nextKey keeps pointing at the failed page.
    m_error = error;
    return true;
}

bool WorkorderListModel::chooseStatus(const QString& value)
{
    const std::optional<QString> chosen = workorderFilterValue(value);
    // Two empty optionals are equal, so with no filter set a choice that maps to none reports no
    // change and spares a reload.
    if (chosen == m_statusFilter) {
        return false;
    }
    m_statusFilter = chosen;
    return true;
}

bool WorkorderListModel::chooseType(const QString& value)
{
    const std::optional<QString> chosen = workorderFilterValue(value);
    if (chosen == m_typeFilter) {
        return false;
    }
    m_typeFilter = chosen;
    return true;
}

bool WorkorderListModel::applySearch(const QString& typed)
{
    const std::optional<QString> changed = changedSearchText(typed, m_searchText);
    if (!changed) {
        return false;
    }
    m_searchText = *changed;
    return true;
}

QStringList WorkorderListModel::statusOptions()
{
    return QStringList {kUnclosedFilter, QString()} + workorderStatusCodes();
}

QStringList WorkorderListModel::typeOptions()
{
    return QStringList {QString()} + workorderTypeCodes();
}

QString WorkorderListModel::statusOptionLabel(const AppL10n& t, const QString& value)
{
    // This value is a filter and not a status code, so it gets its text before the lookup by code.
    if (value == kUnclosedFilter) {
        return t.woFilterUnclosed();
    }
    if (value.isEmpty()) {
        return t.woFilterAll();
    }
    return workorderStatusLabel(t, value);
}

QString WorkorderListModel::typeOptionLabel(const AppL10n& t, const QString& value)
{
    return value.isEmpty() ? t.woFilterAll() : workorderTypeLabel(t, value);
}

QString WorkorderListModel::statusCaption(const AppL10n& t) const
{
    // Without a filter the caption names the filter itself, while the menu option for the same
    // state reads "all".
    if (!m_statusFilter) {
        return t.woFilterStatus();
    }
    return statusOptionLabel(t, *m_statusFilter);
}

QString WorkorderListModel::typeCaption(const AppL10n& t) const
{
    if (!m_typeFilter) {
        return t.woFilterType();
    }
    return workorderTypeLabel(t, *m_typeFilter);
}

bool WorkorderListModel::canDelete() const
{
    // A user whose roles are missing is treated as having an empty list of roles.
    return m_user && hasWorkorderAdminRole(m_user->roles.value_or(QStringList()));
}

namespace workordercard {

QString creatorText(const WorkorderView& view)
{
    if (view.creator && !view.creator->label().isEmpty()) {
        return view.creator->label();
    }
    if (view.workorder.createdBy && !view.workorder.createdBy->isEmpty()) {
        return *view.workorder.createdBy;
    }
    return QStringLiteral("-");
}

QString assigneesText(const WorkorderView& view, const QString& unassigned)
{
    const QString text = workorderUserLabels(view.assignees);
    return text.isEmpty() ? unassigned : text;
}

QString collaboratorsText(const WorkorderView& view)
{
    return workorderUserLabels(view.collaborators);
}

} // namespace workordercard
