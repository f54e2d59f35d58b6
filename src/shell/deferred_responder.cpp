/*
 * Wraps a finish callback in one shared Pending, so that whichever copy of the Responder answers
 * first has its answer posted to the main loop's queue, and later answers are ignored. When the
 * last copy is dropped without answering, the destructor sends a refusal with dropped_call_text.
 */
#include "shell/deferred_responder.hpp"

#include <memory>

#include "shell/glib_main_queue.hpp"

namespace tarnvik::shell {
namespace {

class Pending {
public:
    explicit Pending(std::function<void(CommandAnswer)> finish) : finish_(std::move(finish)) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() {
        if (finish_) send(CommandAnswer::refusal(dropped_call_text));
    }

    void send(CommandAnswer answer) {
        if (!finish_) return;
        MainQueue::instance().post(
            [finish = std::move(finish_), answer = std::move(answer)]() mutable { finish(std::move(answer)); });
        // A moved-from std::function need not be empty, so it is cleared here; a second send, or
        // the destructor, then finds no callback and does nothing.
        finish_ = nullptr;
    }

private:
    std::function<void(CommandAnswer)> finish_;
};

}  // namespace

Responder main_loop_responder(std::function<void(CommandAnswer)> finish) {
    auto pending = std::make_shared<Pending>(std::move(finish));
    return Responder([pending](CommandAnswer answer) { pending->send(std::move(answer)); });
}

}  // namespace tarnvik::shell
