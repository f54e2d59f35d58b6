#include "shell/page_events.hpp"

namespace tarnvik::shell {
namespace {

std::string encode_run(const std::vector<PageEvents::HandlerId>& handlers, const std::string& payloads) {
    std::string out = "[[";
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(handlers[i]);
    }
    out += "],[";
    out += payloads;
    out += "]]";
    return out;
}

}  // namespace

void PageEvents::add(const std::vector<HandlerId>& handlers, std::string payload_json, EventBacklog::Share share) {
    if (handlers.empty() || !send_) return;  // the share leaves the backlog here
    if (runs_.empty() || runs_.back().handlers != handlers) {
        runs_.push_back({handlers, std::move(payload_json)});
    } else {
        std::string& payloads = runs_.back().payloads;
        payloads += ',';
        payloads += payload_json;
    }
    ++pending_;
    held_.merge(std::move(share));
    flush();
}

void PageEvents::drop_pending() {
    runs_.clear();
    pending_ = 0;
    held_.release();
}

void PageEvents::flush() {
    // A done() called from inside send_ lands here again; the loop below sends on.
    if (flushing_) return;
    flushing_ = true;
    while (!in_flight_ && !runs_.empty() && send_) {
        std::string batch = "[";
        for (const Run& run : runs_) {
            if (batch.size() > 1) batch += ',';
            batch += encode_run(run.handlers, run.payloads);
        }
        batch += ']';
        runs_.clear();
        pending_ = 0;
        EventBacklog::Share handed = std::move(held_);
        in_flight_ = true;
        const std::uint64_t id = ++batch_;
        send_(batch, [this, alive = std::weak_ptr<int>(alive_), id] {
            if (alive.lock()) sent(id);
        });
        // Handed over: its room goes back to the emitting threads.
        handed.release();
    }
    flushing_ = false;
}

void PageEvents::sent(std::uint64_t batch) {
    if (batch != batch_ || !in_flight_) return;  // a second done() of the same batch
    in_flight_ = false;
    flush();
}

}  // namespace tarnvik::shell
