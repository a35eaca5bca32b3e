#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testsupport {

class DeadlineExceeded : public std::runtime_error {
public:
    DeadlineExceeded()
        : std::runtime_error("the coroutine did not finish before its deadline")
    {
    }
};

namespace detail {

template <typename T> struct TaskState {
    QEventLoop* loop = nullptr;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
};

template <typename T> QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<TaskState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            state->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop) {
        state->loop->quit();
    }
}

} // namespace detail

// Runs a coroutine to completion in a nested event loop and returns its result,
// rethrowing what it threw. Throws DeadlineExceeded when it takes longer than
// `deadline`; the coroutine then goes on by itself but no longer touches the caller.
template <typename T> T runTask(QCoro::Task<T> task, std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    auto state = std::make_shared<detail::TaskState<T>>();
    QEventLoop loop;
    state->loop = &loop;
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    detail::drive<T>(std::move(task), state);
    if (!state->done) {
        timer.start(deadline);
        loop.exec();
    }
    state->loop = nullptr;
    if (timedOut && !state->done) {
        throw DeadlineExceeded();
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*state->value);
    }
}

// Spins the event loop until `condition` holds or the deadline passes; returns
// whether it holds.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Processes pending events (queued signals, posted calls) for about `duration`.
void spinEventLoop(std::chrono::milliseconds duration = std::chrono::milliseconds(0));

} // namespace testsupport
