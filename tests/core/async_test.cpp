// The coroutine and signal helpers every area shares: a signal that fires once, waits
// that end with their owner, and tasks started without waiting for them.
#include "core/async/detached.h"
#include "core/async/once_signal.h"
#include "core/async/waits.h"
#include "core/log.h"
#include "support/coro_test.h"
#include "support/log_lines.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;
using testsupport::runTask;

namespace {

// The signal is taken by value, so the coroutine's frame keeps it alive until the wait ends. The
// message carries a token for the masking check.
QCoro::Task<> failLater(std::shared_ptr<OnceSignal> go)
{
    QCoro::Task<int> waiting = go->wait();
    co_await std::move(waiting);
    throw std::runtime_error("upload refused, token=abc123");
}

TEST(AsyncTest, OnceSignalKeepsItsFirstValueAndAWaitAfterItEndsAtOnce)
{
    OnceSignal signal;
    // This wait begins before the first fire and the one at the end after it; both must give 7, as
    // the later 9 is dropped.
    QCoro::Task<int> early = signal.wait();
    signal.fire(7);
    signal.fire(9);
    EXPECT_EQ(runTask(std::move(early)), 7);
    EXPECT_TRUE(signal.isFired());
    EXPECT_EQ(runTask(signal.wait(), 0ms), 7) << "already fired: no event loop turn needed";
}

TEST(AsyncTest, WaitsEndWithTheirObjectOrTheirTime)
{
    QElapsedTimer clock;
    clock.start();
    runTask(sleepAtLeast(30));
    EXPECT_GE(clock.elapsed(), 30);

    auto owner = std::make_unique<QObject>();
    QCoro::Task<> sleeping = sleepWhileAlive(owner.get(), 1h);
    QCoro::Task<> watching = untilDestroyed(owner.get());
    // Destroying the object must end both waits: the sleep has most of an hour left, yet has to
    // finish within the five seconds given.
    owner.reset();
    runTask(std::move(sleeping), 5s);
    runTask(std::move(watching), 5s);
    // A null object counts as already destroyed.
    runTask(untilDestroyed(nullptr), 0ms);

    clock.restart();
    runTask(sleepWhileAlive(nullptr, 20ms));
    // A null owner does not cut the sleep short; the bound is below 20 to allow for a timer that
    // fires a little early.
    EXPECT_GE(clock.elapsed(), 15);
}

TEST(AsyncTest, ABackgroundFailureIsLoggedWithItsSecretsMasked)
{
    // Lines left by earlier tests could satisfy or upset the checks below.
    clearLogs();
    auto go = std::make_shared<OnceSignal>();
    runInBackground(failLater(go), QStringLiteral("Uploading"));
    EXPECT_FALSE(testsupport::logged(LogLevel::error, QStringLiteral("Uploading")));
    go->fire();
    ASSERT_TRUE(
        testsupport::waitUntil([] { return testsupport::logged(LogLevel::error, QStringLiteral("Uploading")); }));
    EXPECT_EQ(testsupport::logLines(LogLevel::error).last(), QStringLiteral("Uploading: upload refused, token=***"));
    clearLogs();
}

} // namespace
