#include "shell/glib_main_queue.hpp"

#include <glib.h>

namespace tarnvik::shell {

MainQueue& MainQueue::instance() {
    // Never destroyed: threads of running installs may still post at exit.
    static auto* queue = new MainQueue();
    return *queue;
}

void MainQueue::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(fn));
    if (scheduled_) return;
    scheduled_ = true;
    // One idle source drains everything posted until it runs.
    g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain, this, nullptr);
}

int MainQueue::drain(void* self) {
    auto* q = static_cast<MainQueue*>(self);
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(q->mutex_);
        batch.swap(q->pending_);
        q->scheduled_ = false;
    }
    for (auto& fn : batch) fn();
    return G_SOURCE_REMOVE;
}

}  // namespace tarnvik::shell
