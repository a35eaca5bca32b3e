/*
 * Runs database jobs from a queue on one thread and brings their outcome back to the waiting
 * coroutines. post() adds a job under the mutex and wakes loop(), which runs it with the registry
 * that lives on that thread. For an awaited job, a JobResumer then continues the coroutine on its
 * own thread, unless the call scope ended first.
 */
#include "storage/database_worker.h"

#include "core/log.h"

#include <QCoreApplication>

namespace {

void shutdownInstance()
{
    DatabaseWorker::instance().shutdown();
}

} // namespace

DatabaseWorker& DatabaseWorker::instance()
{
    static DatabaseWorker worker;
    // Runs once, on the first call. Without an application object at that moment, the static
    // worker's destructor does the shutdown instead.
    static const bool hooked = [] {
        // Finish the queued writes and close the files while Qt is still up.
        if (QCoreApplication::instance()) {
            qAddPostRoutine(shutdownInstance);
        }
        return true;
    }();
    Q_UNUSED(hooked);
    return worker;
}

// The thread starts here and uses the mutex, queue and flag at once, so `m_thread` must stay the
// last member declared.
DatabaseWorker::DatabaseWorker()
    : m_thread([this] { loop(); })
{
}

DatabaseWorker::~DatabaseWorker()
{
    shutdown();
}

bool DatabaseWorker::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return false;
        }
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

void DatabaseWorker::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // A repeated call finds nothing to join, and a job that calls this must not join its own
    // thread.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

QCoro::Task<> DatabaseWorker::closeAllDatabases()
{
    return run([](DatabaseRegistry& registry) { registry.closeAll(); });
}

void DatabaseWorker::loop()
{
    DatabaseRegistry registry;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) {
                break; // stopping, and every queued job has run
            }
            // Taken out under the lock but run without it, so other threads can post meanwhile.
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        try {
            job(registry);
        } catch (const std::exception& e) {
            // Awaited jobs catch their own failures; this is a posted one.
            errorLog(QStringLiteral("Database job failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            errorLog(QStringLiteral("Database job failed"));
        }
    }
    registry.closeAll();
}

namespace storage_detail {

JobResumer::JobResumer(std::coroutine_handle<> awaiting, CallScope::Ref scope, bool* cancelled)
    : m_awaiting(awaiting)
    , m_scope(std::move(scope))
    , m_cancelled(cancelled)
{
    m_ended = m_scope.onEnd(this, [this] { resume(true); });
}

void JobResumer::jobDone()
{
    m_ended = CallScope::Watch();
    deleteLater();
    resume(false);
}

// After a cancellation the object stays alive, because the job still holds its pointer; the later
// jobDone() finds no handle and resumes nothing.
void JobResumer::resume(bool cancelled)
{
    if (!m_awaiting) {
        return;
    }
    if (cancelled) {
        *m_cancelled = true;
    }
    const CallScope::Enter entered(m_scope);
    // The handle is cleared before resuming, so a nested call does nothing. `m_cancelled` points
    // into the awaiter, which may be gone afterwards.
    std::exchange(m_awaiting, nullptr).resume();
}

} // namespace storage_detail
