#include "shell/page_events.hpp"

namespace tarnvik::shell {

void PageEvents::add(const std::vector<EventTarget>& targets, std::string payload_json, EventBacklog::Share share,
                     std::size_t skipped) {
    if (targets.empty() || !send_) return;  // the share leaves the backlog here
    if (runs_.empty() || runs_.back().targets != targets)
        runs_.push_back({targets, EventRegistry::kept_by(targets), {}, 0, {}});
    Run& run = runs_.back();
    if (skipped && run.last) {
        // Left out on the way for coming after what the run holds, which its
        // targets drop then too.
        for (const Payload& p : run.payloads) run.share.give_back(p.cost);
        run.skipped += run.payloads.size();
        pending_ -= run.payloads.size();
        run.payloads.clear();
    }
    run.skipped += skipped;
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
}

void PageEvents::drop_pending() {
    runs_.clear();
    pending_ = 0;
    in_flight_ = false;
    ++batch_;  // a late answer of the batch on its way is for nobody
}

void PageEvents::send() {
    // A done() called from inside send_ lands here again; the loop below goes on.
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
    send();
    if (!in_flight_ && on_idle_) on_idle_();
}

}  // namespace tarnvik::shell
