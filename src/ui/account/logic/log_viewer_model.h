#pragma once

#include "core/log.h"

#include <QList>
#include <QSet>
#include <QString>

#include <deque>
#include <optional>

// The log viewer's list apart from its widgets: the entries newest first (at most
// 1,024), the selected levels (all but trace at start), the search text, and the
// entries shown under them, kept up to date entry by entry.
class LogViewerModel {
public:
    static constexpr int kCapacity = 1024;

    struct Entry {
        quint64 seq = 0; // order of arrival
        LogMessage message;
    };

    // What one new entry changed in the shown list.
    struct AddChange {
        bool insertedAtTop = false;
        bool removedLast = false; // the oldest shown entry left with the trimmed one
    };

    // `history` oldest first, as the log keeps it.
    explicit LogViewerModel(const QList<LogMessage>& history);

    AddChange add(const LogMessage& message);
    // add() in two steps, for a view that announces each change: while full(), drop the
    // oldest entry (it leaves the end of the shown list when oldestShown()); then push.
    bool full() const { return m_entries.size() >= static_cast<size_t>(kCapacity); }
    bool oldestShown() const;
    // How many of the `k` oldest entries are shown (they are the last rows shown).
    int shownAmongOldest(int k) const;
    void dropOldest();
    void push(const LogMessage& message);
    // Empties the list (the selection and the search stay).
    void clear();

    int count() const { return static_cast<int>(m_entries.size()); }
    const std::deque<Entry>& shown() const { return m_shown; }

    bool isSelected(LogLevel level) const { return m_levels.contains(level); }
    void toggle(LogLevel level);
    const QString& search() const { return m_search; }
    void setSearch(const QString& text);

    bool matches(const LogMessage& message) const;

    // "yyyy-MM-dd HH:mm:ss" of the local time (year to 4 digits).
    static QString formatDateTime(const QDateTime& time);
    // "[time] LEVEL text".
    static QString lineOf(const LogMessage& message);
    // The shown entries oldest first, one line each, joined by "\n"; nothing when none
    // is shown.
    std::optional<QString> copyAllText() const;

private:
    void refilter();

    std::deque<Entry> m_entries; // newest first
    std::deque<Entry> m_shown; // newest first
    QSet<LogLevel> m_levels;
    QString m_search;
    QString m_needle; // trimmed, lower-cased
    quint64 m_next = 0;
};
