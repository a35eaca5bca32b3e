/*
 * Filters the log history by level; the prefix check runs on that filtered list, so it sees just
 * what the history still holds.
 */
#include "support/log_lines.h"

namespace testsupport {

QStringList logLines(LogLevel level)
{
    QStringList out;
    for (const LogMessage& m : AppLog::historyLogs()) {
        if (m.level == level) {
            out << m.message;
        }
    }
    return out;
}

bool logged(LogLevel level, const QString& prefix)
{
    for (const QString& line : logLines(level)) {
        if (line.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

} // namespace testsupport
