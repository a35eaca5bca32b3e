#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <deque>
#include <memory>

namespace brenmor_client {

// Lets coroutines pass one at a time, first come first served. A coroutine
// `co_await gate->enter()`s and holds the gate until its GateHold ends; the next
// waiter is then resumed from the event loop of `context`. Waiters left when the
// context is destroyed are never resumed.
class AsyncGate : public std::enable_shared_from_this<AsyncGate> {
public:
    explicit AsyncGate(QObject* context)
        : m_context(context)
    {
    }

    class EnterAwaiter {
    public:
        explicit EnterAwaiter(std::shared_ptr<AsyncGate> gate)
            : m_gate(std::move(gate))
        {
        }
        bool await_ready() const noexcept
        {
            if (!m_gate->m_busy) {
                m_gate->m_busy = true;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> handle) { m_gate->m_waiters.push_back(handle); }
        void await_resume() const noexcept { }

    private:
        std::shared_ptr<AsyncGate> m_gate;
    };

    // Completes when the caller holds the gate.
    EnterAwaiter enter() { return EnterAwaiter(shared_from_this()); }

    // Passes the gate to the next waiter, or frees it.
    void leave();

    bool busy() const { return m_busy; }

private:
    QPointer<QObject> m_context;
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

// Leaves the gate when it goes out of scope (also when an exception passes).
class GateHold {
public:
    explicit GateHold(std::shared_ptr<AsyncGate> gate)
        : m_gate(std::move(gate))
    {
    }
    ~GateHold() { m_gate->leave(); }
    GateHold(const GateHold&) = delete;
    GateHold& operator=(const GateHold&) = delete;

private:
    std::shared_ptr<AsyncGate> m_gate;
};

} // namespace brenmor_client
