#pragma once

#include "core/async/call_scope.h"
#include "storage/database_registry.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

// The one thread that owns every SQLite connection of the client. Jobs run there
// one at a time, in the order they were submitted, each with the registry of open
// handles; the coroutine that awaits a job resumes on its own thread (the UI
// thread) once the job is done, with the job's result, or with the exception the
// job threw. The wait is one of the current call scope (core/async/call_scope.h): when
// the scope ends first, the coroutine resumes with CallCancelled (the job runs on), and
// a job awaited in an ended scope is not submitted.
//
//     QCoro::Task<int> task = worker.run(
//         [id](DatabaseRegistry& databases) { ...; return n; });
//     const int count = co_await std::move(task);
//
// (The task is made in a statement of its own: GCC 12 destroys a capturing
// lambda written inside a co_await expression twice.)
//
// The client has one: the composition root and the views reach it through instance()
// and hand it to the stores, which take it in their constructors.
class DatabaseWorker {
public:
    using Job = std::function<void(DatabaseRegistry&)>;

    static DatabaseWorker& instance();

    DatabaseWorker();
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker&) = delete;
    DatabaseWorker& operator=(const DatabaseWorker&) = delete;

    // Runs `job(registry)` on the worker thread after every job submitted before
    // it. The job is submitted when the returned task is first awaited.
    template <typename F> auto run(F job) -> QCoro::Task<std::invoke_result_t<F&, DatabaseRegistry&>>;

    // Closes every open database handle (after the jobs submitted before).
    QCoro::Task<> closeAllDatabases();

    // Lets the queued jobs finish, closes every handle and ends the thread. Later
    // jobs fail with DatabaseError. Called when the application object goes away.
    void shutdown();

    // Queues a job without awaiting it; false once the worker has shut down.
    bool post(Job job);

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

namespace storage_detail {

template <typename R> struct JobOutcome {
    std::optional<R> value;
    std::exception_ptr error;
};

template <> struct JobOutcome<void> {
    std::exception_ptr error;
};

// Resumes the coroutine that awaits a job once, inside the call scope its wait began in:
// when the job is done, or earlier with the cancellation when that scope ends. Lives on
// the awaiting thread until the job is done.
class JobResumer : public QObject {
public:
    JobResumer(std::coroutine_handle<> awaiting, CallScope::Ref scope, bool* cancelled);
    // From the event loop, after the job.
    void jobDone();

private:
    void resume(bool cancelled);

    std::coroutine_handle<> m_awaiting;
    CallScope::Ref m_scope;
    bool* m_cancelled;
    CallScope::Watch m_ended;
};

// Submits the job when the awaiting coroutine suspends and resumes it through a
// queued call on the awaiting thread.
template <typename F> class JobAwaiter {
public:
    using Result = std::invoke_result_t<F&, DatabaseRegistry&>;

    JobAwaiter(DatabaseWorker& worker, F job)
        : m_worker(worker)
        , m_shared(std::make_shared<Shared>(std::move(job)))
    {
    }

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> awaiting)
    {
        const CallScope::Ref scope = CallScope::current();
        if (scope.ended()) {
            m_cancelled = true;
            return false;
        }
        // Made on the awaiting thread, so the resumption is queued there.
        auto* resumer = new JobResumer(awaiting, scope, &m_cancelled);
        std::shared_ptr<Shared> shared = m_shared;
        const bool queued = m_worker.post([shared, awaiting, resumer](DatabaseRegistry& registry) {
            try {
                if constexpr (std::is_void_v<Result>) {
                    shared->job(registry);
                } else {
                    shared->outcome.value.emplace(shared->job(registry));
                }
            } catch (...) {
                shared->outcome.error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                resumer, [resumer] { resumer->jobDone(); }, Qt::QueuedConnection);
        });
        if (!queued) {
            delete resumer;
            m_shared->outcome.error = std::make_exception_ptr(DatabaseError("The database worker has stopped"));
            return false;
        }
        return true;
    }

    Result await_resume()
    {
        if (m_cancelled) {
            throw CallCancelled();
        }
        if (m_shared->outcome.error) {
            std::rethrow_exception(m_shared->outcome.error);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*m_shared->outcome.value);
        }
    }

private:
    struct Shared {
        explicit Shared(F&& f)
            : job(std::move(f))
        {
        }
        F job;
        JobOutcome<Result> outcome;
    };

    DatabaseWorker& m_worker;
    std::shared_ptr<Shared> m_shared;
    bool m_cancelled = false;
};

} // namespace storage_detail

template <typename F> auto DatabaseWorker::run(F job) -> QCoro::Task<std::invoke_result_t<F&, DatabaseRegistry&>>
{
    using Result = std::invoke_result_t<F&, DatabaseRegistry&>;
    // A named awaiter: GCC 12 mishandles temporaries with destructors inside a
    // co_await expression (destroyed twice). Callers keep lambdas with captures out
    // of their co_await expressions for the same reason.
    storage_detail::JobAwaiter<F> awaiter(*this, std::move(job));
    if constexpr (std::is_void_v<Result>) {
        co_await awaiter;
    } else {
        co_return co_await awaiter;
    }
}
