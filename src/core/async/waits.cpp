/*
 * Turns timers, object destruction and network replies into awaitable waits. Each wait makes a
 * OnceSignal, connects the event to its fire() and awaits its wait(), which adds the call scope's
 * cancellation. The coroutine frame owns the signal, and as the connections' receiver it takes
 * them along when it is deleted.
 */
#include "core/async/waits.h"

#include "core/async/call_scope.h"
#include "core/async/once_signal.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <memory>

QCoro::Task<> sleepAtLeast(int ms)
{
    std::unique_ptr<OnceSignal, LaterDeleter> done(new OnceSignal);
    OnceSignal* d = done.get();
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, d, [d] { d->fire(); });
    // A negative time counts as 0: -5 fires as soon as the event loop runs the timer.
    timer.start(qMax(0, ms));
    QCoro::Task<int> waiting = d->wait();
    co_await std::move(waiting);
}

QCoro::Task<> sleepWhileAlive(QObject* owner, std::chrono::milliseconds delay)
{
    std::unique_ptr<OnceSignal, LaterDeleter> done(new OnceSignal);
    OnceSignal* waker = done.get();
    // The waker is the timer's context, so when the owner's destruction ends the wait early, the
    // pending shot is dropped with the waker.
    QTimer::singleShot(delay, waker, [waker] { waker->fire(); });
    if (owner) {
        // Resumed from the event loop, never from inside the owner's destructor.
        QObject::connect(owner, &QObject::destroyed, waker, [waker] {
            QMetaObject::invokeMethod(
                waker, [waker] { waker->fire(); }, Qt::QueuedConnection);
        });
    }
    QCoro::Task<int> waiting = waker->wait();
    co_await std::move(waiting);
}

QCoro::Task<> untilDestroyed(QObject* object)
{
    if (!object) {
        co_return;
    }
    std::unique_ptr<OnceSignal, LaterDeleter> done(new OnceSignal);
    OnceSignal* waker = done.get();
    QObject::connect(object, &QObject::destroyed, waker, [waker] {
        QMetaObject::invokeMethod(
            waker, [waker] { waker->fire(); }, Qt::QueuedConnection);
    });
    QCoro::Task<int> waiting = waker->wait();
    co_await std::move(waiting);
}

QCoro::Task<> replyFinished(QNetworkReply* reply)
{
    if (!reply || reply->isFinished()) {
        co_return;
    }
    const CallScope::Ref scope = CallScope::current();
    // The reply may be deleted during the wait; this pointer then reads null and the aborts below
    // are skipped.
    QPointer<QNetworkReply> watched(reply);
    if (scope.ended()) {
        reply->abort();
        throw CallCancelled();
    }
    std::unique_ptr<OnceSignal, LaterDeleter> done(new OnceSignal);
    OnceSignal* d = done.get();
    QObject::connect(reply, &QNetworkReply::finished, d, [d] { d->fire(); });
    // Registered before the wait's own watch, so that the abort comes first.
    const CallScope::Watch abortAtEnd = scope.onEnd(reply, [watched] {
        if (watched) {
            watched->abort();
        }
    });
    QCoro::Task<int> waiting = d->wait();
    try {
        co_await std::move(waiting);
    } catch (const CallCancelled&) {
        // Whichever way the cancellation came, the reply is stopped before the exception goes on
        // to the caller.
        if (watched) {
            watched->abort();
        }
        throw;
    }
}
