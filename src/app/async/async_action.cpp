/*
 * Turns the course of an asynchronous call into a running count, a last error text and the signals
 * that report them. The template run() in the header drives the private steps: begin() before the
 * call, then fail() or succeed(). The overload without a result goes through that template with a
 * bool, so both kinds of call share one path.
 */
#include "app/async/async_action.h"

#include "app/l10n/device_error_text.h"
#include "app/l10n/platform_error_text.h"
#include "core/async/call_scope.h"
#include "core/error_text.h"
#include "core/log.h"

AsyncAction::ErrorText AsyncAction::deviceText(std::function<QString()> fallback)
{
    return [fallback = std::move(fallback)](std::exception_ptr failure) {
        return deviceErrorText(std::move(failure), fallback ? fallback() : QString());
    };
}

AsyncAction::ErrorText AsyncAction::platformText()
{
    return [](std::exception_ptr failure) { return platformErrorText(std::move(failure)); };
}

AsyncAction::AsyncAction(ErrorText errorText, QString logPrefix, QObject* parent)
    : QObject(parent)
    , m_errorText(std::move(errorText))
    , m_logPrefix(std::move(logPrefix))
{
}

namespace {

// A call without a result, as one with a result.
QCoro::Task<bool> completed(std::function<QCoro::Task<>()> start)
{
    // `start` is a by-value parameter, so it lives in this coroutine's frame: a coroutine lambda
    // reads its captures from that object while suspended.
    QCoro::Task<> call = start();
    co_await std::move(call);
    co_return true;
}

} // namespace

QCoro::Task<bool> AsyncAction::run(
    std::function<QCoro::Task<>()> start, std::function<void()> done, FailedCall failedCall)
{
    std::function<QCoro::Task<bool>()> call = [start = std::move(start)] { return completed(start); };
    std::function<void(bool)> then = [done = std::move(done)](bool) {
        if (done) {
            done();
        }
    };
    QCoro::Task<bool> run = this->run<bool>(std::move(call), std::move(then), std::move(failedCall));
    const bool ok = co_await std::move(run);
    co_return ok;
}

void AsyncAction::begin()
{
    ++m_running;
    emit changed();
}

bool AsyncAction::fail(const std::exception_ptr& failure, const FailedCall& failedCall)
{
    // Counted down before any signal, so slots read the new busy(): with two overlapping calls the
    // count goes from 2 to 1 and busy() stays true.
    --m_running;
    if (isCallCancelled(failure)) {
        emit changed();
        return false;
    }
    if (!m_logPrefix.isEmpty()) {
        debugLog(m_logPrefix + exceptionText(failure));
    }
    const QString text = m_errorText ? m_errorText(failure) : exceptionText(failure);
    m_error = text;
    // A slot or `failedCall` may delete this action, hence the test before each later step and the
    // local `text`.
    QPointer<AsyncAction> self(this);
    emit changed();
    if (self && failedCall) {
        failedCall(text);
    }
    if (self) {
        emit failed(text);
    }
    return true;
}

void AsyncAction::succeed()
{
    --m_running;
    // run() emits changed() for this, after `done` has returned.
    m_error.reset();
}
