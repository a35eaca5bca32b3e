// Call scopes: the calls and waits an owner starts end with it, after it is gone, and
// the steps of a coroutine after a wait stay in the scope it started in.
#include "core/async/call_scope.h"
#include "core/async/once_signal.h"
#include "core/async/waits.h"
#include "support/coro_test.h"
#include "support/hostile_peer.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

// An owner of calls, as a page is.
class Owner : public QObject {
public:
    // Ends when the Owner's members are destroyed, which is before QObject's destructor clears the
    // QPointers to it. A coroutine resumed from inside that step would still find its owner there,
    // and ownerGone would stay false.
    CallScope calls;
};

// How a wait ended, as the coroutine saw it when it resumed.
struct Ending {
    bool resumed = false;
    bool cancelled = false;
    bool ownerGone = false;
};

// The ending is shared, so the test can still read it when the owner and the coroutine are gone.
// Only a normal end or CallCancelled reaches the last two lines; another exception leaves resumed
// false, and the test's wait for it fails.
QCoro::Task<> awaitAndRecord(QCoro::Task<> wait, QPointer<Owner> owner, std::shared_ptr<Ending> ending)
{
    try {
        co_await std::move(wait);
    } catch (const CallCancelled&) {
        ending->cancelled = true;
    }
    ending->resumed = true;
    ending->ownerGone = owner.isNull();
}

QCoro::Task<> waitOnce(std::shared_ptr<OnceSignal> signal)
{
    QCoro::Task<int> waiting = signal->wait();
    co_await std::move(waiting);
}

QCoro::Task<> waitForever()
{
    // The promise has to stay unfinished in the coroutine's frame: destroying a QPromise that has
    // not finished cancels and finishes its future, which would end the wait.
    QPromise<int> never;
    never.start();
    QCoro::Task<int> waiting = finishedFuture(never.future());
    co_await std::move(waiting);
}

struct WaitKind {
    const char* name;
    // A factory and not a ready task, because a QCoro task runs as soon as its function is called:
    // the wait has to begin inside run() to belong to the scope.
    std::function<QCoro::Task<>()> start;
};

// The waits that are no replies, each one that would not end by itself for an hour.
QList<WaitKind> waitKinds(QObject* keeper)
{
    auto never = std::make_shared<OnceSignal>();
    return {
        {"timer", [] { return sleepAtLeast(3'600'000); }},
        {"timer with an owner", [keeper] { return sleepWhileAlive(keeper, 1h); }},
        {"signal", [never] { return waitOnce(never); }},
        {"object's end", [keeper] { return untilDestroyed(keeper); }},
        {"job on another thread", [] { return waitForever(); }},
    };
}

TEST(CallScopeTest, AnOwnersReplyIsAbortedAndItsCoroutineResumesWithTheCancellationAfterTheOwnerIsGone)
{
    testsupport::HostilePeer peer;
    ASSERT_TRUE(peer.start());
    peer.hostility = testsupport::Hostility::drip;
    peer.dripInterval = 1h;
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(peer.url() + "/slow")));
    QPointer<QNetworkReply> watched(reply);

    auto* owner = new Owner;
    auto ending = std::make_shared<Ending>();
    owner->calls.run([&] { return awaitAndRecord(replyFinished(reply), QPointer<Owner>(owner), ending); });
    // Waiting for the request to arrive makes sure that the owner is deleted while the reply is
    // under way, not before it was sent.
    ASSERT_TRUE(waitUntil([&] { return peer.requests() == 1; }));
    EXPECT_TRUE(CallScope::current().isEmpty()) << "the scope is current only while the call starts";

    delete owner;
    EXPECT_FALSE(ending->resumed) << "never resumed inside the owner's destructor";
    ASSERT_TRUE(waitUntil([&] { return ending->resumed; }));
    EXPECT_TRUE(ending->cancelled);
    EXPECT_TRUE(ending->ownerGone);
    // The cancellation aborts the reply but does not delete it, so the pointer must still be valid
    // here and the test deletes it itself.
    ASSERT_TRUE(watched);
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    delete reply;
}

TEST(CallScopeTest, EveryWaitOfAScopeEndsWithItAndOneStartedInAnEndedScopeEndsAtOnce)
{
    // Outlives each owner in the loop, so the waits bound to it end through their scope and not
    // through the end of this object.
    QObject keeper;
    for (const WaitKind& kind : waitKinds(&keeper)) {
        SCOPED_TRACE(kind.name);
        auto owner = std::make_unique<Owner>();
        auto ending = std::make_shared<Ending>();
        owner->calls.run([&] { return awaitAndRecord(kind.start(), QPointer<Owner>(owner.get()), ending); });
        testsupport::spinEventLoop(10ms);
        EXPECT_FALSE(ending->resumed);
        owner.reset();
        EXPECT_FALSE(ending->resumed);
        ASSERT_TRUE(waitUntil([&] { return ending->resumed; }));
        EXPECT_TRUE(ending->cancelled);
        EXPECT_TRUE(ending->ownerGone);

        CallScope ended;
        ended.end();
        auto late = std::make_shared<Ending>();
        // The wait is refused while run() is still starting the coroutine, so the ending is filled
        // in when run() returns, with no turn of the event loop.
        ended.run([&] { return awaitAndRecord(kind.start(), QPointer<Owner>(), late); });
        EXPECT_TRUE(late->resumed) << "no wait begins in an ended scope";
        EXPECT_TRUE(late->cancelled);
    }
}

// Records the scope it finds after its first wait, then begins a second one, which is cancelled
// only if the scope was restored on resuming. The optional tells a scope not yet recorded from a
// recorded empty one.
QCoro::Task<> twoSteps(std::shared_ptr<OnceSignal> first, std::shared_ptr<std::optional<CallScope::Ref>> seen,
    std::shared_ptr<Ending> ending)
{
    QCoro::Task<int> step = first->wait();
    co_await std::move(step);
    *seen = CallScope::current();
    QCoro::Task<> second = sleepAtLeast(3'600'000);
    try {
        co_await std::move(second);
    } catch (const CallCancelled&) {
        ending->cancelled = true;
    }
    ending->resumed = true;
}

TEST(CallScopeTest, TheStepsAfterAWaitBelongToTheScopeTheCoroutineStartedIn)
{
    auto first = std::make_shared<OnceSignal>();
    auto seen = std::make_shared<std::optional<CallScope::Ref>>();
    auto ending = std::make_shared<Ending>();
    auto owner = std::make_unique<Owner>();
    owner->calls.run([&] { return twoSteps(first, seen, ending); });

    // A task started outside the owner's scope from inside it does not end with it.
    auto outside = std::make_shared<Ending>();
    owner->calls.run([&] {
        // The empty Ref replaces the owner's scope while this task starts, so its sleep runs the
        // full 20 ms instead of being cancelled with the owner.
        return CallScope::Ref().run([&] { return awaitAndRecord(sleepAtLeast(20), QPointer<Owner>(), outside); });
    });

    // Fired outside the owner's scope, so the scope that twoSteps records cannot come from the
    // caller: the coroutine has to carry it over the wait.
    first->fire();
    ASSERT_TRUE(waitUntil([&] { return seen->has_value(); }));
    EXPECT_TRUE(**seen == owner->calls.ref());
    EXPECT_TRUE(CallScope::current().isEmpty());
    owner.reset();
    ASSERT_TRUE(waitUntil([&] { return ending->resumed; }));
    EXPECT_TRUE(ending->cancelled);
    ASSERT_TRUE(waitUntil([&] { return outside->resumed; }));
    EXPECT_FALSE(outside->cancelled);
}

} // namespace
