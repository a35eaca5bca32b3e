/*
 * Coroutine waits, each built on its own OnceSignal that a timer or an object's destruction fires
 * and that is released with deleteLater after the wait has resumed.
 */
#include "ui/device_home/home_wait.h"

#include "ui/device_home/once_signal.h"

#include <QPointer>
#include <QTimer>

// Ends at the delay or at the owner's destruction and doesn't tell the caller which, so the caller
// has to check that the owner still exists.
QCoro::Task<> sleepWhileAlive(QObject* owner, std::chrono::milliseconds delay)
{
    auto* waker = new OnceSignal();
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
    waker->deleteLater();
}

QCoro::Task<> untilDestroyed(QObject* object)
{
    if (!object) {
        co_return;
    }
    // Created without a parent, so it outlives the object and can still receive the queued call.
    auto* waker = new OnceSignal();
    QObject::connect(object, &QObject::destroyed, waker, [waker] {
        QMetaObject::invokeMethod(
            waker, [waker] { waker->fire(); }, Qt::QueuedConnection);
    });
    QCoro::Task<int> waiting = waker->wait();
    co_await std::move(waiting);
    waker->deleteLater();
}
