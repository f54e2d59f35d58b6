#include "shell/page_events.hpp"

#include <algorithm>

namespace tarnvik::shell {
namespace {

// The most payloads any target keeps, or 0 when one of them takes them all.
std::size_t kept_by(const std::vector<EventTarget>& targets) {
    std::size_t most = 0;
    for (const EventTarget& t : targets) {
        if (t.last == 0) return 0;
        most = std::max(most, t.last);
    }
    return most;
}

}  // namespace

void PageEvents::add(const std::vector<EventTarget>& targets, std::string payload_json, EventBacklog::Share share) {
    if (targets.empty() || !send_) return;  // the share leaves the backlog here
    if (runs_.empty() || runs_.back().targets != targets) runs_.push_back({targets, kept_by(targets), {}, 0, {}});
    Run& run = runs_.back();
    run.payloads.push_back({std::move(payload_json), share.cost()});
    run.share.merge(std::move(share));
    ++pending_;
    if (run.last && run.payloads.size() > run.last) {
        // Its targets would drop it on arrival; it need not travel.
        run.share.give_back(run.payloads.front().cost);
        run.payloads.pop_front();
        ++run.skipped;
        --pending_;
    }
    flush();
}

void PageEvents::drop_pending() {
    runs_.clear();
    pending_ = 0;
}

void PageEvents::flush() {
    // A done() called from inside send_ lands here again; the loop below sends on.
    if (flushing_) return;
    flushing_ = true;
    while (!in_flight_ && !runs_.empty() && send_) {
        std::string batch = "[";
        for (const Run& run : runs_) {
            if (batch.size() > 1) batch += ',';
            batch += "[[";
            for (std::size_t i = 0; i < run.targets.size(); ++i) {
                if (i) batch += ',';
                batch += std::to_string(run.targets[i].handler);
            }
            batch += "],[";
            for (std::size_t i = 0; i < run.payloads.size(); ++i) {
                if (i) batch += ',';
                batch += run.payloads[i].json;
            }
            batch += "],";
            batch += std::to_string(run.skipped);
            batch += ']';
        }
        batch += ']';
        // Handed over with the batch: their room goes back to the emitting
        // threads once it is on its way.
        std::vector<Run> handed = std::move(runs_);
        runs_.clear();
        pending_ = 0;
        in_flight_ = true;
        const std::uint64_t id = ++batch_;
        send_(batch, [this, alive = std::weak_ptr<int>(alive_), id] {
            if (alive.lock()) sent(id);
        });
    }
    flushing_ = false;
}

void PageEvents::sent(std::uint64_t batch) {
    if (batch != batch_ || !in_flight_) return;  // a second done() of the same batch
    in_flight_ = false;
    flush();
}

}  // namespace tarnvik::shell
