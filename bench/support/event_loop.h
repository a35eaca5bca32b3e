#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// Helpers of the benchmarks that run this thread's Qt event loop.

// Runs the event loop for `ms` milliseconds.
void spinEventLoop(int ms);

// Runs a task to its end on this thread's event loop.
void runToEnd(QCoro::Task<> task);

// The longest stall of this thread's event loop: a 1 ms precise timer notes the gaps
// between its ticks, and a gap less the timer's own millisecond is a stall.
//
// It can also follow a progress counter: at every tick it reads the counter, and the
// longest time between two changes of it while a job runs is the progress gap (the time
// after the change that finds the job ended does not count).
class StallWatch {
public:
    StallWatch();

    void start();
    void stop() { m_tick.stop(); }
    // Forgets the longest stall and progress gap so far (the watch goes on).
    void reset();
    // Counts `ms` as a stall of its own (work done outside the event loop).
    void add(double ms);

    // Follows `updates` (a count of progress messages shown) while `running` holds.
    void followProgress(std::function<int()> updates, std::function<bool()> running);

    double longestMs() const { return m_longestMs; }
    // When the longest stall ended, in ms since start().
    double longestAtMs() const { return m_longestAtMs; }
    double longestProgressGapMs() const { return m_longestGapMs; }
    // Time since start(), in ms.
    double elapsedMs() const { return static_cast<double>(m_clock.nsecsElapsed()) / 1e6; }

private:
    void tick();

    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longestMs = 0;
    double m_longestAtMs = 0;

    std::function<int()> m_updates;
    std::function<bool()> m_running;
    int m_seen = 0;
    qint64 m_lastUpdate = -1;
    double m_longestGapMs = 0;
};
