/*
 * Runs a nested event loop that a single-shot timer ends.
 */
#include "support/coro_test.h"

namespace testsupport {

void spinEventLoop(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace testsupport
