/*
 * Passes each line to the installed sink or, while none is set, writes it to stdout as UTF-8 and
 * flushes it at once.
 */
#include "app/startup/console.h"

#include <cstdio>

namespace {
std::function<void(const QString&)>& sink()
{
    static std::function<void(const QString&)> s;
    return s;
}
} // namespace

void printToConsole(const QString& line)
{
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stdout, "%s\n", bytes.constData());
    std::fflush(stdout);
}

void setConsoleSink(std::function<void(const QString&)> s)
{
    sink() = std::move(s);
}
