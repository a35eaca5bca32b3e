#pragma once

#include <QCoroTask>
#include <QString>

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

// Runs `task` to its end; one that ends because its call scope did (CallCancelled) ends
// quietly, for an owner whose work stops without a word when it closes.
QCoro::Task<> endingQuietly(QCoro::Task<> task);

// Starts a task without waiting for it; a failure is logged as `what` + ": " + error
// (an error, or a debug line when the task ended because its call scope did).
void runInBackground(QCoro::Task<> task, const QString& what);
