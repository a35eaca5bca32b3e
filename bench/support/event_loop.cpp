/*
 * Turns the calling thread's event loop in timed slices and measures how long that loop is held
 * up. A task is run by turning slices until a wrapper coroutine flags its end. The stall watch
 * compares successive timer ticks on one clock, so a blocked loop shows only once the next tick
 * gets through.
 */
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
    QObject::connect(&m_tick, &QTimer::timeout, [this] { tick(); });
}

void StallWatch::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    // Ticks at 10 ms and 18 ms give 8 - 1 = 7 ms of stall.
    const double gap = static_cast<double>(now - m_last) / 1e6 - 1.0;
    if (gap > m_longestMs) {
        m_longestMs = gap;
        m_longestAtMs = static_cast<double>(now) / 1e6;
    }
    m_last = now;
    if (!m_updates) {
        return;
    }
    const int seen = m_updates();
    if (seen != m_seen) {
        // At -1 no gap is open, so this change only starts one.
        if (m_lastUpdate >= 0) {
            m_longestGapMs = std::max(m_longestGapMs, static_cast<double>(now - m_lastUpdate) / 1e6);
        }
        m_seen = seen;
        m_lastUpdate = m_running() ? now : -1; // the gap after the final message does not count
    }
}

void StallWatch::start()
{
    m_clock.start();
    m_last = m_clock.nsecsElapsed();
    reset();
    m_tick.start();
}

void StallWatch::reset()
{
    m_longestMs = 0;
    m_longestAtMs = 0;
    m_longestGapMs = 0;
}

void StallWatch::followProgress(std::function<int()> updates, std::function<bool()> running)
{
    m_updates = std::move(updates);
    m_running = std::move(running);
    m_seen = m_updates ? m_updates() : 0;
    m_lastUpdate = -1;
}

void StallWatch::add(double ms)
{
    // Counts as a tick, so that the next real one does not measure the same work again.
    m_last = m_clock.nsecsElapsed();
    if (ms > m_longestMs) {
        m_longestMs = ms;
        m_longestAtMs = static_cast<double>(m_last) / 1e6;
    }
}
