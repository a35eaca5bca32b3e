#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QDialog>
#include <QObject>
#include <QPointer>

#include <optional>

// A signal that fires at most once, for a coroutine to wait on. Qt delivers the wait's
// resumption as a queued call, so a second emission could resume the waiting
// coroutine twice; this one never emits twice.
class OnceSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void fire(int value = 0)
    {
        if (!m_fired) {
            m_fired = true;
            m_value = value;
            emit fired(value);
        }
    }
    bool isFired() const { return m_fired; }
    int value() const { return m_value; }

    // Completes with the value once fired (at once when it already was).
    QCoro::Task<int> wait();

signals:
    void fired(int value);

private:
    bool m_fired = false;
    int m_value = 0;
};

// Completes with the dialog's result when it finishes, or none when it is destroyed
// before (or was already gone).
QCoro::Task<std::optional<int>> dialogFinished(QPointer<QDialog> dialog);

// Completes after `ms` milliseconds, never earlier (a precise timer).
QCoro::Task<> sleepAtLeast(int ms);
