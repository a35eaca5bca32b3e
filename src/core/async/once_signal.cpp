#include "core/async/once_signal.h"

#include <QCoroSignal>
#include <QPointer>

QCoro::Task<int> OnceSignal::wait()
{
    if (m_fired) {
        co_return m_value;
    }
    QPointer<OnceSignal> self(this);
    co_await qCoro(this, &OnceSignal::fired);
    co_return self ? m_value : 0;
}
