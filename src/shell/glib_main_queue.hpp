#pragma once
// Carries work from any thread to the process's default GLib main context,
// where it runs in the order it was posted.
#include <deque>
#include <functional>
#include <mutex>

namespace tarnvik::shell {

class MainQueue {
public:
    static MainQueue& instance();

    // Safe from any thread; fn runs later on the thread that runs the main loop.
    void post(std::function<void()> fn);

private:
    MainQueue() = default;
    static int drain(void* self);

    std::mutex mutex_;
    std::deque<std::function<void()>> pending_;
    bool scheduled_ = false;
};

}  // namespace tarnvik::shell
