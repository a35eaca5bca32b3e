#include "ui/device_home/home_wait.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTimer>

namespace {

class Waker : public QObject {
    Q_OBJECT
signals:
    void done();
};

} // namespace

QCoro::Task<> sleepWhileAlive(QObject* owner, std::chrono::milliseconds delay)
{
    auto* waker = new Waker();
    QTimer::singleShot(delay, waker, [waker] { emit waker->done(); });
    if (owner) {
        // Resumed from the event loop, never from inside the owner's destructor.
        QObject::connect(owner, &QObject::destroyed, waker,
                         [waker] { QMetaObject::invokeMethod(waker, &Waker::done, Qt::QueuedConnection); });
    }
    co_await qCoro(waker, &Waker::done);
    waker->deleteLater();
}

QCoro::Task<> untilDestroyed(QObject* object)
{
    if (!object) {
        co_return;
    }
    auto* waker = new Waker();
    QObject::connect(object, &QObject::destroyed, waker,
                     [waker] { QMetaObject::invokeMethod(waker, &Waker::done, Qt::QueuedConnection); });
    co_await qCoro(waker, &Waker::done);
    waker->deleteLater();
}

#include "home_wait.moc"
