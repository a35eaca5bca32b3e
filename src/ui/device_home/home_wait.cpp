#include "ui/device_home/home_wait.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTimer>

namespace {

// Emits `done` once at most: a second emission would reach the awaiting coroutine after
// it has moved on (the awaiter delivers through a queued call).
class Waker : public QObject {
    Q_OBJECT
public:
    void fire()
    {
        if (!m_fired) {
            m_fired = true;
            emit done();
        }
    }
signals:
    void done();

private:
    bool m_fired = false;
};

} // namespace

QCoro::Task<> sleepWhileAlive(QObject* owner, std::chrono::milliseconds delay)
{
    auto* waker = new Waker();
    QTimer::singleShot(delay, waker, [waker] { waker->fire(); });
    if (owner) {
        // Resumed from the event loop, never from inside the owner's destructor.
        QObject::connect(owner, &QObject::destroyed, waker,
                         [waker] { QMetaObject::invokeMethod(waker, &Waker::fire, Qt::QueuedConnection); });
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
                     [waker] { QMetaObject::invokeMethod(waker, &Waker::fire, Qt::QueuedConnection); });
    co_await qCoro(waker, &Waker::done);
    waker->deleteLater();
}

#include "home_wait.moc"
