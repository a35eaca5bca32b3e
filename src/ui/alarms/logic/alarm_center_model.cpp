/*
 * Keeps the paging state of an alarm list and turns filter, search and paging events into requests
 * for the owner to send. refresh and next return a Request stamped with m_generation, and the
 * owner hands it back to applyPage or failPage with the outcome. That outcome counts only while
 * the stamp matches, and refresh and cancel raise the generation to drop older answers. m_loading
 * keeps next from giving out a second page meanwhile.
 */
#include "ui/alarms/logic/alarm_center_model.h"

#include "ui/alarms/logic/alarm_rules.h"

using namespace brenmor_client;

AlarmCenterModel::AlarmCenterModel(AssetId projectId)
    : m_projectId(std::move(projectId))
{
}

AlarmCenterModel::ListState AlarmCenterModel::listState() const
{
    // Checked first so that a later page's failure does not hide the loaded cards; footer reports
    // that failure instead.
    if (!m_alarms.empty()) {
        return ListState::items;
    }
    if (m_error) {
        return ListState::firstFailed;
    }
    // m_hasNext starts as true, so a list not yet requested counts as loading, not as empty.
    if (m_loading || m_hasNext) {
        return ListState::firstLoading;
    }
    return ListState::empty;
}

AlarmCenterModel::Footer AlarmCenterModel::footer() const
{
    if (m_alarms.empty()) {
        return Footer::none;
    }
    if (m_error) {
        return Footer::moreFailed;
    }
    return m_hasNext ? Footer::loadingMore : Footer::end;
}

AlarmCenterModel::Request AlarmCenterModel::request(int key) const
{
    return Request {m_generation, key, alarmCenterQuery(m_projectId, key, m_status, m_severity, m_search)};
}

AlarmCenterModel::Request AlarmCenterModel::refresh()
{
    ++m_generation;
    m_alarms.clear();
    m_lastKey = -1;
    m_hasNext = true;
    m_error.reset();
    m_loading = true;
    return request(0);
}

std::optional<AlarmCenterModel::Request> AlarmCenterModel::next()
{
    if (m_loading || !m_hasNext) {
        return std::nullopt;
    }
    m_loading = true;
    m_error.reset();
    // m_lastKey advances only in applyPage. If page 2 arrived and page 3 failed, this gives 3
    // again; after a reset it is -1, which gives 0.
    return request(m_lastKey + 1);
}

void AlarmCenterModel::cancel()
{
    ++m_generation;
    m_loading = false;
}

std::optional<AlarmCenterModel::Request> AlarmCenterModel::selectStatus(const QString& value)
{
    const std::optional<AlarmStatus> chosen = alarmStatusFilterFromValue(value);
    // Choosing the same filter again keeps the loaded pages and any running request.
    if (chosen == m_status) {
        return std::nullopt;
    }
    m_status = chosen;
    return refresh();
}

std::optional<AlarmCenterModel::Request> AlarmCenterModel::selectSeverity(const QString& value)
{
    const std::optional<AlarmSeverity> chosen = alarmSeverityFilterFromValue(value);
    if (chosen == m_severity) {
        return std::nullopt;
    }
    m_severity = chosen;
    return refresh();
}

std::optional<AlarmCenterModel::Request> AlarmCenterModel::applySearch(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_search) {
        return std::nullopt;
    }
    m_search = trimmed;
    return refresh();
}

bool AlarmCenterModel::applyPage(const Request& request, std::vector<AlarmData> alarms, bool hasNext)
{
    if (request.generation != m_generation) {
        return false;
    }
    m_loading = false;
    m_error.reset();
    m_lastKey = request.key;
    m_hasNext = hasNext;
    m_alarms.insert(m_alarms.end(), std::make_move_iterator(alarms.begin()), std::make_move_iterator(alarms.end()));
    return true;
}

bool AlarmCenterModel::failPage(const Request& request, const QString& error)
{
    if (request.generation != m_generation) {
        return false;
    }
    m_loading = false;
    m_error = error;
    return true;
}
