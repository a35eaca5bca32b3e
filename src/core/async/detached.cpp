/*
 * Starts coroutines that nobody waits for and sorts how they end: a cancelled call scope becomes a
 * debug line or silence, while other failures are logged or passed on to the awaiter.
 */
#include "core/async/detached.h"

#include "core/async/call_scope.h"
#include "core/error_text.h"
#include "core/log.h"

void runInBackground(QCoro::Task<> task, const QString& what)
{
    QCoro::Task<> detached = runDetached(std::move(task), [what](std::exception_ptr error) {
        // A task whose owner closed is no failure.
        try {
            // Rethrowing reveals the type behind the pointer; what is not CallCancelled drops out
            // of the empty handler to the error log.
            std::rethrow_exception(error);
        } catch (const CallCancelled&) {
            debugLog(what + QStringLiteral(": ") + exceptionText(error));
            return;
        } catch (...) {
        }
        errorLog(what + QStringLiteral(": ") + exceptionText(error));
    });
    Q_UNUSED(detached);
}

QCoro::Task<> endingQuietly(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const CallCancelled&) {
    }
}
