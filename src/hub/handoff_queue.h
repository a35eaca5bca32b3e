#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Items handed from one producing thread to one consuming thread; at most
// `capacity` wait, so a fast producer cannot grow memory.
template <typename T> class HandoffQueue {
public:
    explicit HandoffQueue(std::size_t capacity)
        : m_capacity(capacity)
    {
    }

    // False when the consumer has gone.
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

    // Nothing when the producer finished (or failed) and everything was taken.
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

    // The producer is done; `error` is empty on success.
    void finish(std::string error = {})
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_error = std::move(error);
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
    bool m_done = false;
    bool m_closed = false;
    std::string m_error;
};

// Held by the consumer while the producer thread runs: however the consumer leaves,
// the queue is closed (releasing a waiting producer) and the thread joined.
template <typename T> struct HandoffJoin {
    HandoffQueue<T>& queue;
    std::thread& producer;

    ~HandoffJoin()
    {
        queue.close();
        if (producer.joinable()) {
            producer.join();
        }
    }
};
