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
    if (!other.backlog_) return;
    if (!backlog_) {
        *this = std::move(other);
        return;
    }
    if (backlog_ != other.backlog_) {
        other.release();  // another backlog's part cannot be held here
        return;
    }
    cost_ += std::exchange(other.cost_, 0);
    other.backlog_.reset();
}

void EventBacklog::Share::give_back(std::size_t part) {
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
    if (may_wait) room_.wait(lock, [&] { return size_ == 0 || size_ + cost <= limit_; });
    size_ += cost;
    return Share(shared_from_this(), cost);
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
    room_.notify_all();
}

}  // namespace tarnvik::shell
