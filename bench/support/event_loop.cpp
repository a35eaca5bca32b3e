#include "support/event_loop.h"

#include <QEventLoop>

#include <algorithm>

namespace {

QCoro::Task<> drive(QCoro::Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

} // namespace

void spinEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void runToEnd(QCoro::Task<> task)
{
    bool done = false;
    QCoro::Task<> driving = drive(std::move(task), &done);
    while (!done) {
        spinEventLoop(5);
    }
}

StallWatch::StallWatch()
{
    m_tick.setTimerType(Qt::PreciseTimer);
    m_tick.setInterval(1);
    QObject::connect(&m_tick, &QTimer::timeout, [this] {
        const qint64 now = m_clock.nsecsElapsed();
        const double gap = static_cast<double>(now - m_last) / 1e6 - 1.0;
        if (gap > m_longestMs) {
            m_longestMs = gap;
            m_longestAtMs = static_cast<double>(now) / 1e6;
        }
        m_last = now;
    });
}

void StallWatch::start()
{
    m_clock.start();
    m_last = m_clock.nsecsElapsed();
    m_longestMs = 0;
    m_longestAtMs = 0;
    m_tick.start();
}

void StallWatch::add(double ms)
{
    m_longestMs = std::max(m_longestMs, ms);
    m_last = m_clock.nsecsElapsed();
}
