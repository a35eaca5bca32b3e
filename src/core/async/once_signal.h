#pragma once

#include <QCoroTask>
#include <QObject>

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

// Hands a heap-made QObject to deleteLater() when it goes out of scope, so that a
// coroutine's watcher outlives the signal delivery it resumed from.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};
