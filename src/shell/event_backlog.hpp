#pragma once
// Events the program's threads have emitted for the page and the page has not
// yet been handed: first queued here for the main loop, then held by
// PageEvents until they go out in a batch. A thread that emits waits while
// the backlog is full, so a chatty child is slowed to the page's pace (its
// pipe fills and its writes wait) instead of memory growing without bound.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tarnvik::shell {

class EventBacklog : public std::enable_shared_from_this<EventBacklog> {
public:
    // Roughly what an event costs in memory on its way, beyond its text.
    static constexpr std::size_t per_event_cost = 128;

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

    struct Event {
        std::string name;
        std::string payload_json;
        // Events of the same name right before it that were left out.
        std::size_t skipped = 0;
        std::size_t cost = 0;
        Share share;  // set by take()
        // Set on a marker, which carries no event: run once everything queued
        // before it has reached the page.
        std::function<void()> then;
    };

    // Any thread. Queues the event; while the backlog is full it first waits
    // for room, if may_wait() says so (asked only then). The thread that makes
    // room, the main loop's, must never wait. True when nothing was waiting to
    // be taken: the caller has the main loop take() the queue.
    bool push(std::string name, std::string payload_json, bool (*may_wait)());
    // Any thread, never waits. Queues a marker after everything queued so far;
    // the result is push()'s.
    bool push_marker(std::function<void()> then);
    // Main loop: everything queued, oldest first. Until it is called, pushes
    // report nothing more to take.
    std::deque<Event> take();

    // Main loop: every listener of the event keeps only its last `last`
    // payloads (0: one keeps all), so a run of more leaves the older ones out
    // as they are queued, freeing their room at once.
    void keep_last(const std::string& name, std::size_t last);
    void keep_all();

    // Adds cost, first waiting for room when may_wait. One cost above the
    // limit gets in alone once the backlog is empty.
    Share enter(std::size_t cost, bool may_wait);

    std::size_t size() const;
    std::size_t limit() const { return limit_; }

private:
    bool has_room(std::size_t cost) const { return size_ == 0 || size_ + cost <= limit_; }
    void leave(std::size_t cost);

    mutable std::mutex mutex_;
    std::condition_variable room_;
    const std::size_t limit_;
    std::size_t size_ = 0;
    std::deque<Event> queued_;
    std::size_t run_start_ = 0;  // where the last run of one name begins
    std::map<std::string, std::size_t, std::less<>> kept_;
    bool taking_ = false;  // a take() is due
};

}  // namespace tarnvik::shell
