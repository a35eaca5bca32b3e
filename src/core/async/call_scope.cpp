/*
 * Keeps the ending actions of a scope and queues them to their contexts' event loops when it ends.
 * A CallScope and its Refs own one shared State, while a Watch holds it weakly and erases its
 * action by id. Enter swaps the thread's current State and restores the previous one, so entries
 * nest and must be left in reverse order.
 */
#include "core/async/call_scope.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <map>

namespace callscope_detail {

// enable_shared_from_this lets current() turn the raw thread-local pointer back into an owning
// handle.
struct State : std::enable_shared_from_this<State> {
    struct Action {
        QPointer<QObject> context;
        std::function<void()> run;
    };

    bool ended = false;
    unsigned long long nextId = 1;
    std::map<unsigned long long, Action> actions;
};

} // namespace callscope_detail

using callscope_detail::State;

namespace {

// A raw pointer is enough because the Enter that set it keeps the State alive through its m_scope.
thread_local State* t_current = nullptr;

void queue(const QPointer<QObject>& context, std::function<void()> action)
{
    if (context) {
        // Qt discards a queued call whose context is destroyed before delivery, so the action does
        // not run for a dead object.
        QMetaObject::invokeMethod(context.data(), std::move(action), Qt::QueuedConnection);
    }
}

} // namespace

CallCancelled::CallCancelled()
    : std::runtime_error("The call was cancelled: what started it has closed")
{
}

bool isCallCancelled(const std::exception_ptr& failure)
{
    if (!failure) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const CallCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

CallScope::Watch::~Watch()
{
    if (std::shared_ptr<State> state = m_state.lock()) {
        // After end() the map is empty and this erases nothing: an action already queued is not
        // recalled.
        state->actions.erase(m_id);
    }
}

// The move empties the other watch's weak pointer, so its destructor leaves the action registered.
CallScope::Watch::Watch(Watch&& other) noexcept
    : m_state(std::move(other.m_state))
    , m_id(std::exchange(other.m_id, 0))
{
}

CallScope::Watch& CallScope::Watch::operator=(Watch&& other) noexcept
{
    // Without this test a self-assignment would unregister the very action it should keep.
    if (this != &other) {
        if (std::shared_ptr<State> state = m_state.lock()) {
            state->actions.erase(m_id);
        }
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

bool CallScope::Ref::ended() const
{
    return m_state && m_state->ended;
}

void CallScope::Ref::throwIfEnded() const
{
    if (ended()) {
        throw CallCancelled();
    }
}

CallScope::Watch CallScope::Ref::onEnd(QObject* context, std::function<void()> action) const
{
    Watch watch;
    if (!m_state || !context) {
        return watch;
    }
    if (m_state->ended) {
        queue(QPointer<QObject>(context), std::move(action));
        return watch;
    }
    watch.m_state = m_state;
    // Ids rise from 1, so the map's order is the order of registration and 0 can stand for no
    // action.
    watch.m_id = m_state->nextId++;
    m_state->actions.emplace(watch.m_id, State::Action {QPointer<QObject>(context), std::move(action)});
    return watch;
}

CallScope::Enter::Enter(const CallScope& scope)
    : Enter(scope.ref())
{
}

CallScope::Enter::Enter(Ref scope)
    : m_scope(std::move(scope))
    , m_previous(t_current)
{
    // Null for an empty handle, which leaves no scope current until the destructor restores the
    // previous one.
    t_current = m_scope.m_state.get();
}

CallScope::Enter::~Enter()
{
    t_current = m_previous;
}

CallScope::CallScope()
    : m_state(std::make_shared<State>())
{
}

CallScope::~CallScope()
{
    end();
}

void CallScope::end()
{
    if (m_state->ended) {
        return;
    }
    // Set before the queueing, so that a later onEnd() queues its action directly instead of
    // storing it in a map nobody will read again.
    m_state->ended = true;
    // Queued in registration order; an action may register or drop others meanwhile.
    std::map<unsigned long long, State::Action> actions;
    actions.swap(m_state->actions);
    for (auto& [id, action] : actions) {
        queue(action.context, std::move(action.run));
    }
}

bool CallScope::ended() const
{
    return m_state->ended;
}

CallScope::Ref CallScope::endedRef()
{
    // Never changed once ended, so one serves every thread.
    static const std::shared_ptr<State> ended = [] {
        auto state = std::make_shared<State>();
        state->ended = true;
        return state;
    }();
    return Ref(ended);
}

CallScope::Ref CallScope::current()
{
    return t_current ? Ref(t_current->shared_from_this()) : Ref();
}
