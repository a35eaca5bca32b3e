#pragma once

#include <QCoroTask>
#include <QObject>

// A signal that fires at most once, for a coroutine to wait on. The wait resumes from
// the event loop (a second emission could otherwise resume it twice; this one never
// emits twice), and it is a wait of the call scope current when it began (see
// core/async/call_scope.h): it resumes inside that scope, and raises CallCancelled when
// the scope ends first.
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

    // Completes with the value once fired (at once when it already was); raises
    // CallCancelled when the current scope ends first or has ended.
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
