/*
 * Lets coroutines wait for a one-time event: a dialog's end or a delay. Both helpers connect their
 * source to a OnceSignal that they own, start its wait and suspend until it fires.
 */
#include "ui/device_home/once_signal.h"

#include <QTimer>

#include <climits>
#include <memory>

QCoro::Task<int> OnceSignal::wait()
{
    if (m_fired) {
        co_return m_value;
    }
    // This object may be gone when the coroutine resumes; the guard then gives 0 instead of
    // reading a dead member.
    QPointer<OnceSignal> self(this);
    co_await qCoro(this, &OnceSignal::fired);
    co_return self ? m_value : 0;
}

namespace {

// Deletion goes through the event loop, so the object is not destroyed inside a call it is still
// handling.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Marks a dialog destroyed before it finished; a dialog result of this same value would also be
// read as none.
constexpr int kDestroyed = INT_MIN;

} // namespace

QCoro::Task<std::optional<int>> dialogFinished(QPointer<QDialog> dialog)
{
    if (!dialog) {
        co_return std::nullopt;
    }
    // The watch outlives the dialog, so the wait ends also when the dialog is deleted.
    std::unique_ptr<OnceSignal, LaterDeleter> watch(new OnceSignal);
    OnceSignal* w = watch.get();
    QObject::connect(dialog, &QDialog::finished, w, [w](int result) { w->fire(result); });
    // A dialog deleted after finishing fires again here, but the first value stands.
    QObject::connect(dialog, &QObject::destroyed, w, [w] { w->fire(kDestroyed); });
    QCoro::Task<int> waiting = w->wait();
    const int result = co_await std::move(waiting);
    if (result == kDestroyed) {
        co_return std::nullopt;
    }
    co_return result;
}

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
