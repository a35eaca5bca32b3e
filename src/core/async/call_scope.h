#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

class QObject;

// What a call or wait raises when the scope it was started in has ended (its page
// closed): it was not sent, its reply was aborted, or its wait was cut short.
class CallCancelled : public std::runtime_error {
public:
    CallCancelled();
};

// Whether a failure is a CallCancelled.
bool isCallCancelled(const std::exception_ptr& failure);

namespace callscope_detail {
struct State;
} // namespace callscope_detail

// The calls and waits that belong to one owner (a page, a page's controller, a device
// session): when the scope ends (end() or its destruction), every reply started in it
// is aborted and every wait started in it resumes with CallCancelled, so that no
// coroutine of the owner stays suspended and no frame is left behind. Both happen from
// the event loop, never inside end(): an owner that ends its scope in its destructor
// is gone (its QPointer guards read null) before its coroutines resume.
//
// Attribution: a call belongs to the scope that is current on this thread while it
// starts (QCoro tasks run at once until their first suspension). The owner makes its
// scope current around each start (run() or Enter), and a wait started in a scope
// resumes inside it, so that the steps of a coroutine after its first wait belong to
// the same scope. Outside every scope nothing changes: replies run to their deadline
// and waits to their end.
class CallScope {
public:
    // An ending action registered with a scope; dropping it unregisters the action.
    class Watch {
    public:
        Watch() = default;
        ~Watch();
        Watch(Watch&& other) noexcept;
        Watch& operator=(Watch&& other) noexcept;
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        friend class CallScope;
        std::weak_ptr<callscope_detail::State> m_state;
        unsigned long long m_id = 0;
    };

    // A handle on a scope that may outlive it; an empty handle stands for no scope.
    class Ref {
    public:
        Ref() = default;

        bool isEmpty() const { return !m_state; }
        // Whether the scope has ended (never for an empty handle).
        bool ended() const;
        // Raises CallCancelled when the scope has ended.
        void throwIfEnded() const;
        // Calls `action` from the event loop of `context`'s thread when the scope ends,
        // unless `context` is gone by then or the watch was dropped. A scope that has
        // already ended queues the action at once; an empty handle never calls it.
        Watch onEnd(QObject* context, std::function<void()> action) const;

        // Runs `start` with this scope current (an empty handle: with none).
        template <typename F> decltype(auto) run(F&& start) const;

        bool operator==(const Ref& other) const { return m_state == other.m_state; }

    private:
        friend class CallScope;
        explicit Ref(std::shared_ptr<callscope_detail::State> state)
            : m_state(std::move(state))
        {
        }
        std::shared_ptr<callscope_detail::State> m_state;
    };

    // Makes a scope current on this thread for its lifetime, and the previous one again
    // afterwards. Never hold one across a co_await.
    class Enter {
    public:
        explicit Enter(const CallScope& scope);
        explicit Enter(Ref scope);
        ~Enter();
        Enter(const Enter&) = delete;
        Enter& operator=(const Enter&) = delete;

    private:
        Ref m_scope;
        callscope_detail::State* m_previous;
    };

    CallScope();
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    // Ends the scope now (the destructor does it too): see above. Idempotent.
    void end();
    bool ended() const;
    Ref ref() const { return Ref(m_state); }

    // Runs `start` (which starts calls, returning whatever it returns) with this scope
    // current.
    template <typename F> decltype(auto) run(F&& start) const
    {
        const Enter entered(*this);
        return std::forward<F>(start)();
    }

    // The scope current on this thread; empty outside every scope.
    static Ref current();
    // A scope that has ended, for an owner that is already gone.
    static Ref endedRef();

private:
    std::shared_ptr<callscope_detail::State> m_state;
};

template <typename F> decltype(auto) CallScope::Ref::run(F&& start) const
{
    const Enter entered(*this);
    return std::forward<F>(start)();
}
