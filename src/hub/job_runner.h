#pragma once

// Runs the jobs of one kind (export or sync) one at a time on a thread of its own.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace hub {

class JobRunner {
public:
    // A job returns what to do once it no longer counts as running (post its last
    // message), so that a start sent in answer to that message is accepted.
    using Job = std::function<std::function<void()>(const std::atomic<bool>& stop)>;

    enum class StartResult { started, queued, refused };

    JobRunner() = default;
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Idle: the job starts. A job that is being stopped: the new one runs after it
    // (replacing one already waiting). A job running without a stop: refused.
    StartResult start(Job job);
    // Stops the running job (it ends as soon as it notices) and drops a waiting one.
    void stop();
    bool busy() const;
    // Blocks until no job runs or waits (tests and benchmarks).
    void waitIdle();

private:
    struct Entry {
        Job job;
        std::atomic<bool> stop {false};
    };
    void loop();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::shared_ptr<Entry> m_current; // accepted, running or about to run
    std::shared_ptr<Entry> m_next;
    bool m_currentStarted = false;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace hub
