#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>

// Helpers of the benchmarks that run this thread's Qt event loop.

// Runs the event loop for `ms` milliseconds.
void spinEventLoop(int ms);

// Runs a task to its end on this thread's event loop.
void runToEnd(QCoro::Task<> task);

// The longest stall of this thread's event loop: a 1 ms precise timer notes the gaps
// between its ticks, and a gap less the timer's own millisecond is a stall.
class StallWatch {
public:
    StallWatch();

    void start();
    void stop() { m_tick.stop(); }
    // Forgets the longest stall so far (the watch goes on).
    void reset() { m_longestMs = 0; }
    // Counts `ms` as a stall of its own (work done outside the event loop).
    void add(double ms);

    double longestMs() const { return m_longestMs; }
    // When the longest stall ended, in ms since start().
    double longestAtMs() const { return m_longestAtMs; }
    // Time since start(), in ms.
    double elapsedMs() const { return static_cast<double>(m_clock.nsecsElapsed()) / 1e6; }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longestMs = 0;
    double m_longestAtMs = 0;
};
