#include "core/async/waits.h"

#include "core/async/once_signal.h"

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
    timer.start(qMax(0, ms));
    QCoro::Task<int> waiting = d->wait();
    co_await std::move(waiting);
}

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
    auto* waker = new OnceSignal();
    QObject::connect(object, &QObject::destroyed, waker, [waker] {
        QMetaObject::invokeMethod(
            waker, [waker] { waker->fire(); }, Qt::QueuedConnection);
    });
    QCoro::Task<int> waiting = waker->wait();
    co_await std::move(waiting);
    waker->deleteLater();
}
