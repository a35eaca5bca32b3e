#include "platform/async_gate.h"

#include <QMetaObject>

namespace brenmor_client {

void AsyncGate::leave()
{
    if (m_waiters.empty() || !m_context) {
        m_busy = false;
        return;
    }
    // The gate stays busy: it passes straight to the next waiter.
    const std::coroutine_handle<> next = m_waiters.front();
    m_waiters.pop_front();
    QMetaObject::invokeMethod(
        m_context.data(), [next] { next.resume(); }, Qt::QueuedConnection);
}

} // namespace brenmor_client
