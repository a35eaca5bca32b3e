#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

// Severity of a log entry; the order is the rank.
enum class LogLevel { trace, debug, info, warn, error };

QString logLevelName(LogLevel level); // "TRACE", "DEBUG", "INFO", "WARN", "ERROR"

struct LogMessage {
    LogLevel level = LogLevel::trace;
    QString message;
    QDateTime time; // local time of the entry

    LogMessage() = default;
    LogMessage(LogLevel level, QString message); // takes the current local time
    LogMessage(LogLevel level, QString message, QDateTime time);

    bool operator==(const LogMessage&) const = default;
};
Q_DECLARE_METATYPE(LogMessage)

// The process-wide log: a history of the last 1,024 entries, oldest first, and a
// broadcast stream that tells listeners of each new entry after the logging call
// has returned (queued to the event loop of the thread the stream lives in).
class AppLog : public QObject {
    Q_OBJECT
public:
    static constexpr int kHistoryCapacity = 1024;

    static AppLog& instance();

    // The common routine behind traceLog, debugLog and errorLog.
    static void _log(LogLevel level, const QString& text);

    // A copy of the history, oldest first.
    static QList<LogMessage> historyLogs();
    // Empties the history; listeners are not told.
    static void clearLogs();

    // The console line of an entry: "[HH:mm:ss] text".
    static QString consoleLine(const LogMessage& message);

signals:
    // The broadcast stream of new entries (`logStreamController`).
    void logged(const LogMessage& message);

private:
    AppLog();
};

void traceLog(const QString& text);
void debugLog(const QString& text);
void errorLog(const QString& text);
void clearLogs();
