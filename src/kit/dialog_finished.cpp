#include "kit/dialog_finished.h"

#include "core/async/once_signal.h"

#include <climits>
#include <memory>

namespace {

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
    QObject::connect(dialog, &QObject::destroyed, w, [w] { w->fire(kDestroyed); });
    QCoro::Task<int> waiting = w->wait();
    const int result = co_await std::move(waiting);
    if (result == kDestroyed) {
        co_return std::nullopt;
    }
    co_return result;
}
