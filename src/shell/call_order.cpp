#include "shell/call_order.hpp"

namespace tarnvik::shell {

void CallOrder::ready(Place place, std::function<void()> go) {
    held_.emplace(place, std::move(go));
    // A `go` that leads to another ready() lands here again; the loop below
    // hands it on in turn.
    if (running_) return;
    running_ = true;
    for (auto it = held_.find(next_to_go_); it != held_.end(); it = held_.find(next_to_go_)) {
        auto run = std::move(it->second);
        held_.erase(it);
        ++next_to_go_;
        run();
    }
    running_ = false;
}

}  // namespace tarnvik::shell
