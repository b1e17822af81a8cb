#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace batch {

// Results of numbered work, handed out in order whatever order they finish in. Workers claim the next
// number only while it lies within `capacity` of the one being taken, so what is under way or waiting
// (open files, memory) stays bounded however many items there are. Plain data: a test drives it with
// integers.
template <class T> class OrderedWindow
{
public:
    OrderedWindow(std::size_t count, std::size_t capacity)
        : m_count(count)
        , m_capacity(capacity < 1 ? 1 : capacity)
        , m_slots(std::min(m_count, m_capacity))
    { }

    [[nodiscard]] std::size_t count() const { return m_count; }
    [[nodiscard]] std::size_t capacity() const { return m_capacity; }

    // The next number to work on, waiting while the window has no room for `room` more; nothing once
    // every number is claimed or the window is stopped.
    [[nodiscard]] std::optional<std::size_t> claim(std::size_t room = 1)
    {
        std::unique_lock lock(m_mutex);
        waitRoom(lock, room);
        return claimLocked();
    }

    // Waits until `room` more numbers fit in the window; false once every number is claimed or the
    // window is stopped.
    [[nodiscard]] bool waitForRoom(std::size_t room)
    {
        std::unique_lock lock(m_mutex);
        waitRoom(lock, room);
        return !m_stopped && m_next < m_count;
    }

    // As claim(), but nothing at once instead of waiting when the window is full.
    [[nodiscard]] std::optional<std::size_t> tryClaim()
    {
        const std::lock_guard lock(m_mutex);
        if (!hasRoom(1))
            return std::nullopt;
        return claimLocked();
    }

    // Up to `most` numbers at once, as tryClaim() would give them one by one: the first and how many.
    [[nodiscard]] std::pair<std::size_t, std::size_t> tryClaimMany(std::size_t most)
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopped || m_next >= m_count)
            return { m_next, 0 };
        const std::size_t room = m_taken + m_capacity > m_next ? m_taken + m_capacity - m_next : 0;
        const std::size_t n = std::min({ most, room, m_count - m_next });
        const std::size_t first = m_next;
        m_next += n;
        m_inFlight += n;
        return { first, n };
    }

    void publish(std::size_t i, T value)
    {
        bool awaited = false;
        {
            const std::lock_guard lock(m_mutex);
            awaited = publishLocked(i, std::move(value));
        }
        if (awaited)
            m_ready.notify_all();
    }

    // Several results under one lock: workers that finish many small items hand them over together.
    void publishMany(std::vector<std::pair<std::size_t, T>> &results)
    {
        if (results.empty())
            return;
        bool awaited = false;
        {
            const std::lock_guard lock(m_mutex);
            for (auto &[i, value] : results)
                awaited = publishLocked(i, std::move(value)) || awaited;
        }
        results.clear();
        if (awaited)
            m_ready.notify_all();
    }

    // Whether i is the next number to be taken: its result is worth handing on at once. A hint read
    // without the lock.
    [[nodiscard]] bool awaited(std::size_t i) const
    {
        return m_nextToTake.load(std::memory_order_relaxed) == i;
    }

    // Whether result i is there to take without waiting.
    [[nodiscard]] bool ready(std::size_t i)
    {
        const std::lock_guard lock(m_mutex);
        return m_slots[i % m_capacity].value.has_value();
    }

    // Result i, once published; `tick` is called about every `interval` while it is awaited. Nothing
    // when the window was stopped before i was claimed: no result will come. Take the numbers in order,
    // each once.
    [[nodiscard]] std::optional<T> take(std::size_t i, const std::function<void()> &tick = {},
        std::chrono::milliseconds interval = std::chrono::milliseconds(200))
    {
        std::unique_lock lock(m_mutex);
        m_taking = i;
        Slot &slot = m_slots[i % m_capacity];
        const auto settled = [&] { return slot.value.has_value() || (m_stopped && i >= m_next); };
        while (!settled()) {
            if (!m_ready.wait_for(lock, interval, settled) && tick) {
                lock.unlock();
                tick();
                lock.lock();
            }
        }
        if (!slot.value) {
            m_taking = NotTaking;
            return std::nullopt;
        }
        T value = std::move(*slot.value);
        slot.value.reset();
        m_taking = NotTaking;
        m_taken = i + 1;
        m_nextToTake.store(m_taken, std::memory_order_relaxed);
        // Claimers waiting for room are woken once there is as much as one of them asked for, not at
        // every take.
        const bool roomMade = m_roomWaiters > 0 && hasRoom(m_roomWanted);
        lock.unlock();
        if (roomMade)
            m_roomChanged.notify_all();
        return value;
    }

    // Ends every claim, now and later; what was claimed may still be published.
    void stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_roomChanged.notify_all();
        m_ready.notify_all();
    }

private:
    struct Slot
    {
        std::optional<T> value;
    };
    static constexpr std::size_t NotTaking = std::size_t(-1);

    [[nodiscard]] bool hasRoom(std::size_t room) const { return m_next + room <= m_taken + m_capacity; }
    // Whether the taker is to be woken.
    bool publishLocked(std::size_t i, T value)
    {
        m_slots[i % m_capacity].value = std::move(value);
        --m_inFlight;
        // The taker is woken as soon as the one it waits for is there: a result is handed on once it
        // is next in order, not when the ones after it are done too. Workers that finish many at
        // once publish them together (publishMany), which wakes it once for them all.
        return m_taking != NotTaking && i == m_taking;
    }
    void waitRoom(std::unique_lock<std::mutex> &lock, std::size_t room)
    {
        // More room than the window has never comes: ask for what there can be.
        room = std::min(room, m_capacity);
        while (!(m_stopped || m_next >= m_count || hasRoom(room))) {
            m_roomWanted = m_roomWaiters == 0 ? room : std::min(m_roomWanted, room);
            ++m_roomWaiters;
            m_roomChanged.wait(lock);
            --m_roomWaiters;
        }
    }
    [[nodiscard]] std::optional<std::size_t> claimLocked()
    {
        if (m_stopped || m_next >= m_count)
            return std::nullopt;
        ++m_inFlight;
        return m_next++;
    }

    const std::size_t m_count;
    const std::size_t m_capacity;
    std::vector<Slot> m_slots;
    std::size_t m_next = 0; // the next number to claim
    std::size_t m_taken = 0; // every number below it has been taken
    std::size_t m_taking = NotTaking;
    std::size_t m_inFlight = 0; // claimed and not yet published
    std::size_t m_roomWaiters = 0; // claimers waiting for room
    std::size_t m_roomWanted = 1; // the least room one of them waits for
    bool m_stopped = false;
    std::atomic<std::size_t> m_nextToTake { 0 }; // m_taken, for awaited()
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_roomChanged;
};

} // namespace batch
