/*
 * Checks an action that runs asynchronous calls for a page: whether it is busy, which error text
 * it keeps and what it hands to the callbacks. The calls are coroutines waiting on a OnceSignal,
 * so a test decides with fire() when a call ends. Owner pairs the action with a call scope, and
 * PendingRun starts one run and keeps its outcome behind shared pointers that can outlive the
 * owner. After firing the signal or ending the scope, a test waits until the run's result is set
 * and only then looks at the outcome.
 */
#include "app/async/async_action.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/async/call_scope.h"
#include "core/async/once_signal.h"
#include "device/device_call_error.h"
#include "platform/thingsboard_error.h"

#include "support/coro_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

using brenmor_client::ThingsboardError;
using brenmor_client::ThingsBoardErrorCode;
using testsupport::waitUntil;

namespace {

// A call that waits for its signal, then fails with `failure` or yields the signal's value.
QCoro::Task<int> pendingCall(std::shared_ptr<OnceSignal> go, std::exception_ptr failure)
{
    // Both parameters are taken by value, so the coroutine keeps the signal and the failure alive
    // while it is suspended.
    QCoro::Task<int> waiting = go->wait();
    const int value = co_await std::move(waiting);
    // A null pointer stands for success. The failure is thrown only after the signal has fired,
    // when the action is already busy.
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return value;
}

// Turns the end of a run into something a test can poll: `result` stays empty until the run has
// ended and then holds what it yielded.
QCoro::Task<> record(QCoro::Task<bool> run, std::shared_ptr<std::optional<bool>> result)
{
    const bool ok = co_await std::move(run);
    *result = ok;
}

// A page's controller: its call scope and one action on it.
struct Owner : QObject {
    explicit Owner(AsyncAction::ErrorText text = AsyncAction::deviceText())
        : action(std::move(text), QStringLiteral("test action error: "))
    {
    }
    // Members are destroyed in reverse order, so the action is already gone when the scope ends; a
    // call cut short at that point must not touch it.
    CallScope calls;
    AsyncAction action;
};

struct PendingRun {
    std::shared_ptr<OnceSignal> go = std::make_shared<OnceSignal>();
    std::shared_ptr<std::optional<bool>> result = std::make_shared<std::optional<bool>>();
    std::shared_ptr<std::optional<int>> done = std::make_shared<std::optional<int>>();
    std::shared_ptr<std::optional<QString>> failedText = std::make_shared<std::optional<QString>>();
    // Counted through `this`, unlike the shared fields, so the PendingRun has to be alive when the
    // action makes its call.
    int starts = 0;

    // Starts the action on the owner, in its scope unless `inScope` is false.
    void start(Owner& owner, std::exception_ptr failure = {}, bool inScope = true)
    {
        // Local copies let the completion callbacks hold the pointers by value instead of reaching
        // them through `this`.
        auto go = this->go;
        auto done = this->done;
        auto failedText = this->failedText;
        // Captures by reference, so it may be invoked only before start() returns; what has to
        // live longer is captured by value in the lambdas inside.
        const auto begin = [&] {
            return record(
                owner.action.run<int>(
                    [this, go, failure] {
                        ++starts;
                        return pendingCall(go, failure);
                    },
                    [done](int value) { *done = value; }, [failedText](const QString& text) { *failedText = text; }),
                result);
        };
        if (inScope) {
            owner.calls.run(begin);
        } else {
            // The returned task is dropped, not awaited: a QCoro coroutine starts at once and runs
            // on after its task object is destroyed.
            begin();
        }
    }
};

class AsyncActionTest : public ::testing::Test {
protected:
    // The localizer is one shared instance, so the language is set before each test and does not
    // depend on what ran earlier.
    void SetUp() override { AppLocalizer::instance().setLanguage(Language::en_US); }
};

TEST_F(AsyncActionTest, ItIsBusyWhileItsCallRunsRefusesASecondAndHandsTheResultOver)
{
    Owner owner;
    int changes = 0;
    QObject::connect(&owner.action, &AsyncAction::changed, [&] { ++changes; });
    PendingRun first;
    first.start(owner);
    EXPECT_TRUE(owner.action.busy());
    EXPECT_EQ(changes, 1);

    PendingRun second;
    second.start(owner);
    // Must be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(second.result->has_value()) << "refused at once";
    EXPECT_FALSE(**second.result);
    EXPECT_EQ(second.starts, 0) << "the second call is never made";
    EXPECT_TRUE(owner.action.busy());

    first.go->fire(7);
    ASSERT_TRUE(waitUntil([&] { return first.result->has_value(); }));
    EXPECT_TRUE(**first.result);
    EXPECT_EQ(*first.done, 7);
    EXPECT_FALSE(owner.action.busy());
    EXPECT_EQ(owner.action.error(), std::nullopt);
    // One change at the start and one at the end; the refused start adds none.
    EXPECT_EQ(changes, 2);
}

TEST_F(AsyncActionTest, AnOverlappingActionStaysBusyUntilItsLastCallEnds)
{
    Owner owner;
    // Without this the second start would be refused, as in the test above.
    owner.action.allowOverlap();
    PendingRun first;
    PendingRun second;
    first.start(owner);
    second.start(owner);
    EXPECT_EQ(second.starts, 1);
    first.go->fire(1);
    ASSERT_TRUE(waitUntil([&] { return first.result->has_value(); }));
    EXPECT_TRUE(owner.action.busy()) << "the second call still runs";
    second.go->fire(2);
    ASSERT_TRUE(waitUntil([&] { return second.result->has_value(); }));
    EXPECT_FALSE(owner.action.busy());
    EXPECT_EQ(*first.done, 1);
    EXPECT_EQ(*second.done, 2);
}

TEST_F(AsyncActionTest, ACallThatEndsAfterItsOwnerIsGoneTouchesNothing)
{
    // In its scope the call is cut short when the owner goes; outside every scope its
    // reply still arrives, after the owner is gone.
    for (const bool inScope : {true, false}) {
        SCOPED_TRACE(inScope ? "in its scope" : "outside every scope");
        // On the heap, so that it can be destroyed between the start of the call and its reply.
        auto* owner = new Owner;
        auto failures = std::make_shared<int>(0);
        QObject::connect(&owner->action, &AsyncAction::failed, [failures] { ++*failures; });
        PendingRun run;
        run.start(*owner, {}, inScope);
        delete owner;
        // In the scope this fires into a call that was already cut short; outside it, the value 3
        // arrives with no owner left. Both ways the run yields false and neither callback is
        // called.
        run.go->fire(3);
        ASSERT_TRUE(waitUntil([&] { return run.result->has_value(); }));
        EXPECT_FALSE(**run.result);
        EXPECT_EQ(*run.done, std::nullopt);
        EXPECT_EQ(*run.failedText, std::nullopt);
        EXPECT_EQ(*failures, 0);
    }
}

TEST_F(AsyncActionTest, AFailureKeepsItsBoundarysTextUntilTheNextSuccess)
{
    const QString fallback = AppL10n::current().measureFailed();
    struct Case {
        const char* fault;
        AsyncAction::ErrorText text;
        std::exception_ptr failure;
        QString expected;
    };
    // The device text takes the words from the reply's msg, here "Disk full". A failure without
    // such words gives the text of the function passed in, so the parse error's own message is not
    // shown.
    const Case cases[] = {
        {"the device's own words", AsyncAction::deviceText([] { return AppL10n::current().measureFailed(); }),
            std::make_exception_ptr(
                DeviceTransportError(DeviceTransportError::Kind::badStatus, QStringLiteral("HTTP 500 from /api/rpc"),
                    DeviceHttpResponse::fromReply(500, "application/json", QByteArray(R"({"msg": "Disk full"})")))),
            QStringLiteral("Disk full")},
        {"a device failure without words", AsyncAction::deviceText([] { return AppL10n::current().measureFailed(); }),
            std::make_exception_ptr(std::runtime_error("parse error at byte 3")), fallback},
        {"the platform's message", AsyncAction::platformText(),
            std::make_exception_ptr(
                ThingsboardError(QStringLiteral("Asset name is taken"), ThingsBoardErrorCode::badRequestParams, 400)),
            QStringLiteral("Asset name is taken")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Owner owner(c.text);
        std::optional<QString> reported;
        QObject::connect(&owner.action, &AsyncAction::failed, [&](const QString& text) { reported = text; });
        PendingRun failing;
        failing.start(owner, c.failure);
        failing.go->fire();
        ASSERT_TRUE(waitUntil([&] { return failing.result->has_value(); }));
        EXPECT_FALSE(**failing.result);
        EXPECT_EQ(*failing.done, std::nullopt);
        EXPECT_FALSE(owner.action.busy());
        EXPECT_EQ(owner.action.error(), c.expected);
        EXPECT_EQ(reported, c.expected);
        EXPECT_EQ(*failing.failedText, c.expected) << "the call's own completion hears it too";

        // The same action runs again, this time with success, to show that the error is cleared.
        // It takes a new PendingRun because the signal of the first has already fired.
        PendingRun next;
        next.start(owner);
        next.go->fire();
        ASSERT_TRUE(waitUntil([&] { return next.result->has_value(); }));
        EXPECT_EQ(owner.action.error(), std::nullopt);
    }
}

TEST_F(AsyncActionTest, ACancelledCallIsNoFailure)
{
    Owner owner;
    bool reported = false;
    QObject::connect(&owner.action, &AsyncAction::failed, [&] { reported = true; });
    PendingRun run;
    run.start(owner);
    // The signal is never fired here: ending the scope is what ends the call, and the run still
    // completes, with false.
    owner.calls.end();
    ASSERT_TRUE(waitUntil([&] { return run.result->has_value(); }));
    EXPECT_FALSE(**run.result);
    EXPECT_FALSE(owner.action.busy());
    EXPECT_EQ(owner.action.error(), std::nullopt);
    EXPECT_FALSE(reported);
}

} // namespace
