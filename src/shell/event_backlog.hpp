#pragma once
// What the program's threads have emitted for the page and the page has not
// yet been handed. A thread that emits waits while it is full, so a chatty
// child is slowed to the page's pace (its pipe fills and its writes wait)
// instead of the queue to the main loop growing without bound.
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

namespace tarnvik::shell {

class EventBacklog : public std::enable_shared_from_this<EventBacklog> {
public:
    // Roughly what an event costs in memory on its way, beyond its text.
    static constexpr std::size_t per_event_cost = 256;

    explicit EventBacklog(std::size_t limit) : limit_(limit) {}

    // A part of the backlog, which leaves it when the share is destroyed.
    class Share {
    public:
        Share() = default;
        Share(Share&& other) noexcept;
        Share& operator=(Share&& other) noexcept;
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        ~Share() { release(); }

        // Takes over other's part (both of one backlog).
        void merge(Share&& other);
        // Lets part of it leave the backlog now.
        void give_back(std::size_t part);
        void release();
        std::size_t cost() const { return cost_; }

    private:
        friend class EventBacklog;
        Share(std::shared_ptr<EventBacklog> backlog, std::size_t cost) : backlog_(std::move(backlog)), cost_(cost) {}

        std::shared_ptr<EventBacklog> backlog_;
        std::size_t cost_ = 0;
    };

    // Adds cost, first waiting for room when may_wait. The thread that makes
    // room (the main loop's) must never wait here. One cost above the limit
    // gets in alone once the backlog is empty.
    Share enter(std::size_t cost, bool may_wait);

    std::size_t size() const;
    std::size_t limit() const { return limit_; }

private:
    void leave(std::size_t cost);

    mutable std::mutex mutex_;
    std::condition_variable room_;
    const std::size_t limit_;
    std::size_t size_ = 0;
};

}  // namespace tarnvik::shell
