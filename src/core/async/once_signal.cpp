/*
 * Suspends a coroutine until a OnceSignal fires or its call scope ends, whichever comes first.
 * wait() returns a stored value at once; otherwise FiredAwaiter creates a Resumer that watches
 * both events, and the first to arrive resumes the coroutine. The outcome travels back through the
 * awaiter's m_cancelled flag, which stays alive in the suspended coroutine's frame.
 */
#include "core/async/once_signal.h"

#include "core/async/call_scope.h"

#include <QPointer>

#include <coroutine>

namespace {

// Resumes one waiting coroutine once, from the event loop and inside the scope its wait
// began in: when the signal fires, or when that scope ends (then the wait raises
// CallCancelled).
class Resumer : public QObject {
public:
    Resumer(std::coroutine_handle<> waiting, CallScope::Ref scope, bool* cancelled)
        : m_waiting(waiting)
        , m_scope(std::move(scope))
        , m_cancelled(cancelled)
    {
    }

    void watch(OnceSignal* signal)
    {
        m_fired = connect(
            signal, &OnceSignal::fired, this, [this] { wake(false); }, Qt::QueuedConnection);
        m_ended = m_scope.onEnd(this, [this] { wake(true); });
    }

private:
    void wake(bool cancel)
    {
        if (!m_waiting) {
            return;
        }
        disconnect(m_fired);
        m_ended = CallScope::Watch();
        if (cancel) {
            *m_cancelled = true;
        }
        // The coroutine runs inside this very call, so the object may not be deleted directly;
        // deletion waits for the event loop.
        deleteLater();
        const CallScope::Enter entered(m_scope);
        // The handle is cleared before resuming, so a second wake during or after the resumption
        // finds null and returns.
        std::exchange(m_waiting, nullptr).resume();
    }

    std::coroutine_handle<> m_waiting;
    CallScope::Ref m_scope;
    bool* m_cancelled;
    QMetaObject::Connection m_fired;
    CallScope::Watch m_ended;
};

class FiredAwaiter {
public:
    FiredAwaiter(OnceSignal* signal, CallScope::Ref scope)
        : m_signal(signal)
        , m_scope(std::move(scope))
    {
    }

    bool await_ready() const noexcept { return m_signal->isFired(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        auto* resumer = new Resumer(waiting, m_scope, &m_cancelled);
        resumer->watch(m_signal);
    }
    void await_resume() const
    {
        if (m_cancelled) {
            throw CallCancelled();
        }
    }

private:
    OnceSignal* m_signal;
    CallScope::Ref m_scope;
    bool m_cancelled = false;
};

} // namespace

QCoro::Task<int> OnceSignal::wait()
{
    if (m_fired) {
        co_return m_value;
    }
    const CallScope::Ref scope = CallScope::current();
    scope.throwIfEnded();
    QPointer<OnceSignal> self(this);
    FiredAwaiter fired(this, scope);
    co_await fired;
    // A queued wake still arrives when the signal was deleted after firing; the result is then 0
    // instead of a read from a dead object.
    co_return self ? m_value : 0;
}
