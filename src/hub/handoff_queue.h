#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Items handed from producing threads to one consuming thread; at most `capacity`
// wait, so fast producers cannot grow memory.
template <typename T> class HandoffQueue {
public:
    explicit HandoffQueue(std::size_t capacity, std::size_t producers = 1)
        : m_capacity(capacity)
        , m_producers(producers)
    {
    }

    // False when the consumer has gone, or a producer failed.
    bool push(T item)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_items.size() < m_capacity || m_closed; });
        if (m_closed) {
            return false;
        }
        m_items.push_back(std::move(item));
        m_changed.notify_all();
        return true;
    }

    // Nothing when every producer finished (or one failed) and everything was taken.
    std::optional<T> pop()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_items.empty() || m_done; });
        if (m_items.empty()) {
            return std::nullopt;
        }
        T item = std::move(m_items.front());
        m_items.pop_front();
        m_changed.notify_all();
        return item;
    }

    // A producer is done; `error` is empty on success. A failure ends the queue at once:
    // the other producers' pushes are refused and the consumer takes what is queued.
    void finish(std::string error = {})
    {
        std::lock_guard lock(m_mutex);
        if (!error.empty()) {
            if (m_error.empty()) {
                m_error = std::move(error);
            }
            m_done = true;
            m_closed = true;
        } else if (m_producers > 0 && --m_producers == 0) {
            m_done = true;
        }
        m_changed.notify_all();
    }

    // The consumer has gone; a waiting producer is released.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

    std::string error()
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<T> m_items;
    std::size_t m_capacity;
    std::size_t m_producers;
    bool m_done = false;
    bool m_closed = false;
    std::string m_error;
};

// Held by the consumer while the producer threads run: however the consumer leaves,
// the queue is closed (releasing waiting producers) and the threads joined.
template <typename T> struct HandoffJoin {
    HandoffQueue<T>& queue;
    std::vector<std::thread>& producers;

    ~HandoffJoin()
    {
        queue.close();
        for (std::thread& producer : producers) {
            if (producer.joinable()) {
                producer.join();
            }
        }
    }
};
