/*
 * Keeps the event loop turning while a benchmark waits: a wrapper coroutine sets a flag when the
 * task ends, and 5 ms spins repeat until it is seen.
 */
#include "support/bench_events.h"

#include <QEventLoop>
#include <QTimer>

namespace {

QCoro::Task<> drive(QCoro::Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

} // namespace

void spinEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void waitForTask(QCoro::Task<> task)
{
    bool done = false;
    QCoro::Task<> driving = drive(std::move(task), &done);
    while (!done) {
        spinEvents(5);
    }
}
