#pragma once

#include "core/async/once_signal.h"

#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <chrono>
#include <memory>
#include <type_traits>

class QNetworkReply;

// Every wait here is a wait of the current call scope (core/async/call_scope.h): it
// resumes inside that scope and raises CallCancelled when the scope ends first.

// Completes after `ms` milliseconds, never earlier (a precise timer).
QCoro::Task<> sleepAtLeast(int ms);

// Completes after `delay`, or soon after `owner` is destroyed (so that a view's waiting
// step ends with the view instead of keeping its coroutine alive). The caller checks
// its own guard afterwards.
QCoro::Task<> sleepWhileAlive(QObject* owner, std::chrono::milliseconds delay);

// Completes soon after `object` is destroyed (at once when it is already gone), resumed
// from the event loop rather than from inside the destructor.
QCoro::Task<> untilDestroyed(QObject* object);

// Completes when the reply has finished (at once when it already has). When the current
// scope ends first, the reply is aborted and the wait raises CallCancelled; a reply
// started in a scope that has already ended is aborted at once.
QCoro::Task<> replyFinished(QNetworkReply* reply);

// The result of a future (a job on another thread), once it has finished. When the
// current scope ends first, the wait raises CallCancelled and the job runs on unheard.
template <typename T> QCoro::Task<T> finishedFuture(QFuture<T> future)
{
    if (!future.isFinished()) {
        std::unique_ptr<OnceSignal, LaterDeleter> done(new OnceSignal);
        OnceSignal* d = done.get();
        std::unique_ptr<QFutureWatcher<T>, LaterDeleter> watcher(new QFutureWatcher<T>);
        QObject::connect(watcher.get(), &QFutureWatcherBase::finished, d, [d] { d->fire(); });
        watcher->setFuture(future);
        QCoro::Task<int> waiting = d->wait();
        co_await std::move(waiting);
    }
    if constexpr (std::is_void_v<T>) {
        future.waitForFinished();
    } else {
        co_return future.result();
    }
}
