#pragma once

#include <QCoroTask>

#include <exception>
#include <functional>

// Runs a task without waiting for it; a failure goes to `onError` instead of being lost.
template <typename T>
QCoro::Task<void> runDetached(QCoro::Task<T> task, std::function<void(std::exception_ptr)> onError)
{
    try {
        co_await std::move(task);
    } catch (...) {
        if (onError) {
            onError(std::current_exception());
        }
    }
}
