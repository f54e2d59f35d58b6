/*
 * Bounds the memory held by events waiting for the page. Each event costs its name and payload
 * length plus per_event_cost. size_ sums the costs of events that are queued, or handed out and
 * not yet given back, and producers may block until has_room admits their cost. take hands over
 * the whole queue and tags each event with a Share that gives its cost back through leave, which
 * wakes waiting producers. keep_last lets a run of events with the same name shrink to its newest
 * few, counting the dropped events in skipped.
 */
#include "shell/event_backlog.hpp"

#include <algorithm>
#include <utility>

namespace tarnvik::shell {

EventBacklog::Share::Share(Share&& other) noexcept
    : backlog_(std::move(other.backlog_)), cost_(std::exchange(other.cost_, 0)) {}

EventBacklog::Share& EventBacklog::Share::operator=(Share&& other) noexcept {
    if (this != &other) {
        release();
        backlog_ = std::move(other.backlog_);
        cost_ = std::exchange(other.cost_, 0);
    }
    return *this;
}

void EventBacklog::Share::merge(Share&& other) {
    // Merging from an empty share does nothing. Merging into an empty share simply takes over the
    // other share's backlog and cost.
    if (!other.backlog_) return;
    if (!backlog_) {
        *this = std::move(other);
        return;
    }
    if (backlog_ != other.backlog_) {
        other.release();  // another backlog's part cannot be held here
        return;
    }
    // For the same backlog the costs add up and the other share is left empty, so the total is
    // given back only once.
    cost_ += std::exchange(other.cost_, 0);
    other.backlog_.reset();
}

void EventBacklog::Share::give_back(std::size_t part) {
    // The part is clamped to what is held: give_back(500) on a share of 300 returns 300 and leaves
    // the share at zero, still tied to its backlog.
    part = std::min(part, cost_);
    if (!backlog_ || part == 0) return;
    cost_ -= part;
    backlog_->leave(part);
}

void EventBacklog::Share::release() {
    if (backlog_) backlog_->leave(cost_);
    backlog_.reset();
    cost_ = 0;
}

EventBacklog::Share EventBacklog::enter(std::size_t cost, bool may_wait) {
    std::unique_lock lock(mutex_);
    // Without may_wait the cost is added even when there is no room, so size_ can pass the bound.
    if (may_wait) room_.wait(lock, [&] { return has_room(cost); });
    size_ += cost;
    // shared_from_this requires the backlog to be owned by a std::shared_ptr; the Share holds that
    // pointer until it is released.
    return Share(shared_from_this(), cost);
}

bool EventBacklog::push(std::string name, std::string payload_json, bool (*may_wait)()) {
    const std::size_t cost = name.size() + payload_json.size() + per_event_cost;
    bool freed = false;
    bool take;
    {
        std::unique_lock lock(mutex_);
        // may_wait is asked only when there is no room, so a caller whose check returns false
        // queues past the limit instead of blocking.
        if (!has_room(cost) && may_wait()) room_.wait(lock, [&] { return has_room(cost); });
        // A new run begins when the name differs from the last queued event, and run_start_ is the
        // index of the run's first event. A marker has an empty name, so it ends a named run.
        if (queued_.empty() || queued_.back().name != name) run_start_ = queued_.size();
        const auto kept = kept_.find(name);
        size_ += cost;
        queued_.push_back({std::move(name), std::move(payload_json), 0, cost, {}, {}});
        // With keep_last("cursor", 2) and three "cursor" events queued in a row, the run holds 3 >
        // 2. The first is erased and the second gets skipped 1, and run_start_ already points at
        // the new oldest event.
        if (kept != kept_.end() && queued_.size() - run_start_ > kept->second) {
            // Its listeners would drop the run's oldest on arrival; it need not travel.
            auto oldest = queued_.begin() + static_cast<std::ptrdiff_t>(run_start_);
            std::next(oldest)->skipped += oldest->skipped + 1;
            size_ -= oldest->cost;
            queued_.erase(oldest);
            freed = true;
        }
        // This is true only for the push that finds no take pending. That caller arranges one
        // take, and later pushes ride along until take resets taking_.
        take = !std::exchange(taking_, true);
    }
    if (freed) room_.notify_all();
    return take;
}

bool EventBacklog::push_marker(std::function<void()> then) {
    std::lock_guard lock(mutex_);
    // A marker costs nothing and carries only its callback, keeping its position among the queued
    // events.
    queued_.push_back({{}, {}, 0, 0, {}, std::move(then)});
    return !std::exchange(taking_, true);
}

std::deque<EventBacklog::Event> EventBacklog::take() {
    std::deque<Event> out;
    {
        std::lock_guard lock(mutex_);
        out.swap(queued_);
        // The queue is empty after the swap, so the next push starts a run at index 0, and the
        // next push or marker reports that a take is needed.
        run_start_ = 0;
        taking_ = false;
    }
    // Shares are attached after the lock is released. Their costs stay in size_ until each one is
    // released, so events being delivered still count against the limit.
    for (Event& e : out) e.share = Share(shared_from_this(), e.cost);
    return out;
}

void EventBacklog::keep_last(const std::string& name, std::size_t last) {
    std::lock_guard lock(mutex_);
    // A count of 0 removes the rule for that name, so all of its events are delivered.
    if (last == 0)
        kept_.erase(name);
    else
        kept_.insert_or_assign(name, last);
}

void EventBacklog::keep_all() {
    std::lock_guard lock(mutex_);
    kept_.clear();
}

std::size_t EventBacklog::size() const {
    std::lock_guard lock(mutex_);
    return size_;
}

void EventBacklog::leave(std::size_t cost) {
    {
        std::lock_guard lock(mutex_);
        size_ -= cost;
    }
    // Waiters are notified after the mutex is unlocked, so a woken producer does not block at once
    // on the mutex just released.
    room_.notify_all();
}

}  // namespace tarnvik::shell
