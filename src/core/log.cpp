/*
 * Keeps a bounded history of log entries and passes each new one on. A logging call masks its
 * text, appends the entry under the state's mutex, queues the broadcast signal, and for warnings
 * and errors also prints a line to standard output. The history sits in a function-local object
 * apart from the QObject, so reading or clearing it does not involve the signal's thread.
 */
#include "core/log.h"

#include "core/secret_mask.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <deque>

namespace {

struct LogState {
    QMutex mutex; // the database worker logs too
    std::deque<LogMessage> history;
};

LogState& state()
{
    static LogState* s = new LogState; // lives until the process ends
    return *s;
}

} // namespace

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::trace:
        return QStringLiteral("TRACE");
    case LogLevel::debug:
        return QStringLiteral("DEBUG");
    case LogLevel::info:
        return QStringLiteral("INFO");
    case LogLevel::warn:
        return QStringLiteral("WARN");
    case LogLevel::error:
        return QStringLiteral("ERROR");
    }
    return QString();
}

LogMessage::LogMessage(LogLevel level, QString message)
    : level(level)
    , message(std::move(message))
    , time(QDateTime::currentDateTime())
{
}

LogMessage::LogMessage(LogLevel level, QString message, QDateTime time)
    : level(level)
    , message(std::move(message))
    , time(std::move(time))
{
}

AppLog::AppLog()
{
    qRegisterMetaType<LogMessage>();
}

AppLog& AppLog::instance()
{
    static AppLog* log = [] {
        auto* l = new AppLog; // never destroyed: logging may happen during shutdown
        // The first call may come from a worker thread, which would then own the object; moving it
        // makes queued broadcasts run in the application's thread. With no application object yet,
        // it stays with the first caller's thread.
        if (auto* app = QCoreApplication::instance()) {
            l->moveToThread(app->thread());
        }
        return l;
    }();
    return *log;
}

QString AppLog::consoleLine(const LogMessage& message)
{
    return QLatin1Char('[') + message.time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ")
        + message.message;
}

void AppLog::_log(LogLevel level, const QString& text)
{
    // Masked before anything else, so the history, the listeners and the console all get the same
    // masked text.
    LogMessage entry(level, maskSecretsInText(text));
    {
        LogState& s = state();
        QMutexLocker lock(&s.mutex);
        s.history.push_back(entry);
        // With 1024 entries held, the next push makes 1025 and the oldest is dropped.
        while (s.history.size() > static_cast<std::size_t>(kHistoryCapacity)) {
            s.history.pop_front();
        }
    }

    AppLog* log = &instance();
    // The lambda holds its own copy, so the entry still reaches listeners if the history is
    // cleared first.
    QMetaObject::invokeMethod(
        log, [log, entry] { emit log->logged(entry); }, Qt::QueuedConnection);

    if (level == LogLevel::warn || level == LogLevel::error) {
        const QByteArray line = consoleLine(entry).toUtf8();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

QList<LogMessage> AppLog::historyLogs()
{
    LogState& s = state();
    QMutexLocker lock(&s.mutex);
    return QList<LogMessage>(s.history.begin(), s.history.end());
}

void AppLog::clearLogs()
{
    LogState& s = state();
    QMutexLocker lock(&s.mutex);
    s.history.clear();
}

void traceLog(const QString& text)
{
    AppLog::_log(LogLevel::trace, text);
}

void debugLog(const QString& text)
{
    AppLog::_log(LogLevel::debug, text);
}

void errorLog(const QString& text)
{
    AppLog::_log(LogLevel::error, text);
}

void clearLogs()
{
    AppLog::clearLogs();
}
