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

QCoro::Task<bool> AsyncAction::run(
    std::function<QCoro::Task<>()> start, std::function<void()> done, FailedCall failedCall)
{
    if (busy() && !m_overlap) {
        co_return false;
    }
    QPointer<AsyncAction> self(this);
    begin();
    std::exception_ptr failure;
    try {
        QCoro::Task<> call = start();
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return false;
    }
    if (failure) {
        fail(failure, failedCall);
        co_return false;
    }
    succeed();
    if (done) {
        done();
    }
    if (self) {
        emit changed();
    }
    co_return true;
}

void AsyncAction::begin()
{
    ++m_running;
    emit changed();
}

bool AsyncAction::fail(const std::exception_ptr& failure, const FailedCall& failedCall)
{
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
    m_error.reset();
}
