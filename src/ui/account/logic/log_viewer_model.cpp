/*
 * Keeps log entries in two deques, both newest first: m_entries holds everything up to the
 * capacity, and m_shown holds those that pass the level and search filters. A sequence number
 * given on arrival ties an entry to its copy in the other deque. New messages update both ends
 * step by step, while a changed filter rebuilds m_shown from m_entries.
 */
#include "ui/account/logic/log_viewer_model.h"

LogViewerModel::LogViewerModel(const QList<LogMessage>& history)
    : m_levels {LogLevel::debug, LogLevel::info, LogLevel::warn, LogLevel::error}
{
    for (const LogMessage& m : history) {
        m_entries.push_front({m_next++, m});
    }
    // A history of 1,030 messages leaves the entries numbered 6 to 1029, as the oldest ones sit at
    // the back.
    while (m_entries.size() > static_cast<size_t>(kCapacity)) {
        m_entries.pop_back();
    }
    refilter();
}

LogViewerModel::AddChange LogViewerModel::add(const LogMessage& message)
{
    AddChange change;
    while (full()) {
        // This has to be asked before dropOldest(), which removes the very entry the answer is
        // about.
        change.removedLast = change.removedLast || oldestShown();
        dropOldest();
    }
    change.insertedAtTop = matches(message);
    push(message);
    return change;
}

bool LogViewerModel::oldestShown() const
{
    // Both deques share one order, so the oldest entry can only be the last one shown. The
    // sequence numbers are compared because two messages may have the same text and time.
    return !m_entries.empty() && !m_shown.empty() && m_shown.back().seq == m_entries.back().seq;
}

int LogViewerModel::shownAmongOldest(int k) const
{
    if (k <= 0 || m_entries.empty()) {
        return 0;
    }
    const size_t index = static_cast<size_t>(qMin<qsizetype>(k, static_cast<qsizetype>(m_entries.size())));
    // Entries numbered 9, 8, 7, 6, 5 with k = 2 give 6 here, so the loop counts the shown entries
    // from the back while their number is 6 or less. A k above the size counts them all.
    const quint64 newestDropped = m_entries[m_entries.size() - index].seq;
    int shown = 0;
    for (auto it = m_shown.crbegin(); it != m_shown.crend() && it->seq <= newestDropped; ++it) {
        ++shown;
    }
    return shown;
}

void LogViewerModel::dropOldest()
{
    if (m_entries.empty()) {
        return;
    }
    if (oldestShown()) {
        m_shown.pop_back();
    }
    m_entries.pop_back();
}

void LogViewerModel::push(const LogMessage& message)
{
    // The number is taken even when the filter hides the entry, and clear() does not restart it,
    // so later entries always have higher numbers.
    const Entry entry {m_next++, message};
    m_entries.push_front(entry);
    if (matches(message)) {
        m_shown.push_front(entry);
    }
}

void LogViewerModel::clear()
{
    m_entries.clear();
    m_shown.clear();
}

void LogViewerModel::toggle(LogLevel level)
{
    // remove() tells whether the level was selected; if it was not, it is added instead.
    if (!m_levels.remove(level)) {
        m_levels.insert(level);
    }
    refilter();
}

void LogViewerModel::setSearch(const QString& text)
{
    m_search = text;
    const QString needle = text.trimmed().toLower();
    // Typing a space after a word changes m_search but not the needle, so the rows are not
    // rebuilt.
    if (needle != m_needle) {
        m_needle = needle;
        refilter();
    }
}

bool LogViewerModel::matches(const LogMessage& message) const
{
    return m_levels.contains(message.level) && (m_needle.isEmpty() || message.message.toLower().contains(m_needle));
}

void LogViewerModel::refilter()
{
    m_shown.clear();
    for (const Entry& e : m_entries) {
        if (matches(e.message)) {
            m_shown.push_back(e);
        }
    }
}

QString LogViewerModel::formatDateTime(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

QString LogViewerModel::lineOf(const LogMessage& message)
{
    // The message is joined on rather than passed through arg(), so a "%1" inside it stays as it
    // is.
    return QLatin1Char('[') + formatDateTime(message.time) + QStringLiteral("] ") + logLevelName(message.level)
        + QLatin1Char(' ') + message.message;
}

std::optional<QString> LogViewerModel::copyAllText() const
{
    if (m_shown.empty()) {
        return std::nullopt;
    }
    QStringList lines;
    for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it) {
        lines << lineOf(it->message);
    }
    return lines.join(QLatin1Char('\n'));
}
