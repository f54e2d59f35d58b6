/*
 * Counts installs under way with a mutex-guarded counter. Each Hold adds one when made and removes
 * one when reset or destroyed, and the release that brings the count to zero runs every callback
 * queued by when_none.
 */
#include "lib/running_installs.hpp"

#include <utility>

namespace tarnvik {

RunningInstalls::Hold::Hold(RunningInstalls& owner) : owner_(&owner) { owner.add(); }

RunningInstalls::Hold::Hold(Hold&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}

RunningInstalls::Hold& RunningInstalls::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        reset();
        owner_ = std::exchange(other.owner_, nullptr);
    }
    return *this;
}

void RunningInstalls::Hold::reset() {
    // Clearing owner_ first means a second reset, or the destructor after one, releases nothing.
    if (auto* owner = std::exchange(owner_, nullptr)) owner->release();
}

RunningInstalls& RunningInstalls::process() {
    // Never destroyed: holds may still end on other threads while the process exits.
    static auto* installs = new RunningInstalls();
    return *installs;
}

std::size_t RunningInstalls::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

void RunningInstalls::add() {
    std::lock_guard lock(mutex_);
    ++count_;
}

void RunningInstalls::release() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        // Callbacks are taken out under the lock but run after it is dropped, so one that calls
        // count or when_none does not block on the mutex.
        if (--count_ == 0) ready.swap(waiting_);
    }
    for (auto& fn : ready) fn();
}

void RunningInstalls::when_none(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        if (count_ != 0) {
            waiting_.push_back(std::move(fn));
            return;
        }
    }
    fn();
}

}  // namespace tarnvik
