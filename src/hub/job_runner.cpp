/*
 * Runs jobs one after another on a single thread that the first accepted start creates, with at
 * most one job waiting behind the current one. Callers change the two slots under m_mutex and
 * signal m_changed; loop picks up a current entry not yet started, runs it unlocked and then
 * promotes the waiting one. Stopping only sets a flag, so a job ends when it looks at it.
 */
#include "hub/job_runner.h"

namespace hub {

JobRunner::~JobRunner()
{
    {
        // This block releases the mutex before the join, since loop needs it to see m_quit and
        // return.
        std::lock_guard lock(m_mutex);
        m_quit = true;
        if (m_current) {
            m_current->stop = true;
        }
        m_next.reset();
    }
    m_changed.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

JobRunner::StartResult JobRunner::start(Job job)
{
    auto entry = std::make_shared<Entry>();
    entry->job = std::move(job);
    StartResult result;
    {
        std::lock_guard lock(m_mutex);
        if (!m_current) {
            m_current = entry;
            m_currentStarted = false;
            result = StartResult::started;
        } else if (m_current->stop) {
            m_next = entry;
            result = StartResult::queued;
        } else {
            return StartResult::refused;
        }
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { loop(); });
        }
    }
    m_changed.notify_all();
    return result;
}

void JobRunner::stop()
{
    std::lock_guard lock(m_mutex);
    if (m_current) {
        m_current->stop = true;
    }
    m_next.reset();
}

bool JobRunner::busy() const
{
    std::lock_guard lock(m_mutex);
    return m_current != nullptr;
}

void JobRunner::waitIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_current; });
}

void JobRunner::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || (m_current && !m_currentStarted); });
        if (m_quit) {
            return;
        }
        // This reference keeps the entry, and with it the stop flag the job reads, alive after
        // m_current moves on.
        std::shared_ptr<Entry> entry = m_current;
        m_currentStarted = true;
        // Held during the job, the mutex would make stop wait until the job had ended by itself.
        lock.unlock();
        std::function<void()> completion = entry->job(entry->stop);
        lock.lock();
        // The move leaves m_next empty; with nothing waiting, m_current becomes null and the
        // runner is idle before the completion runs.
        m_current = std::move(m_next);
        m_currentStarted = false;
        // The next job, if any, starts only after this one's completion: its messages come later.
        lock.unlock();
        if (completion) {
            completion();
        }
        lock.lock();
        m_changed.notify_all();
    }
}

} // namespace hub
