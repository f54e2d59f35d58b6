#include "shell/page_events.hpp"

#include <iterator>

namespace tarnvik::shell {

void PageEvents::add(const std::vector<EventTarget>& targets, std::string payload_json, EventBacklog::Share share,
                     std::size_t skipped) {
    if (targets.empty() || !send_) return;  // the share leaves the backlog here
    if (runs_.empty() || runs_.back().targets != targets)
        runs_.push_back({targets, EventRegistry::kept_by(targets), {}, 0, {}, {}});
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

void PageEvents::add_marker(std::function<void()> then) {
    if (!send_ || (runs_.empty() && !in_flight_)) return then();
    runs_.push_back({});
    runs_.back().then = std::move(then);
}

namespace {

void run_all(std::vector<std::function<void()>> thens) {
    for (auto& then : thens) then();
}

}  // namespace

void PageEvents::drop_pending() {
    std::vector<std::function<void()>> thens = std::move(after_batch_);
    after_batch_.clear();
    for (Run& run : runs_)
        if (run.then) thens.push_back(std::move(run.then));
    runs_.clear();
    pending_ = 0;
    in_flight_ = false;
    ++batch_;  // a late answer of the batch on its way is for nobody
    run_all(std::move(thens));
}

void PageEvents::send() {
    // A done() called from inside send_ lands here again; the loop below goes on.
    if (flushing_) return;
    flushing_ = true;
    while (!in_flight_ && !runs_.empty() && send_) {
        // Markers with nothing before them are due.
        std::size_t end = 0;
        while (end < runs_.size() && runs_[end].then) ++end;
        if (end) {
            std::vector<std::function<void()>> due;
            for (std::size_t i = 0; i < end; ++i) due.push_back(std::move(runs_[i].then));
            runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(end));
            run_all(std::move(due));
            continue;
        }
        // The batch ends at the first marker, which waits for its answer, so
        // nothing added after a marker reaches the page before it runs.
        while (end < runs_.size() && !runs_[end].then) ++end;
        std::string batch = "[";
        std::size_t handed_payloads = 0;
        for (std::size_t r = 0; r < end; ++r) {
            const Run& run = runs_[r];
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
            handed_payloads += run.payloads.size();
        }
        batch += ']';
        std::size_t markers = end;
        while (markers < runs_.size() && runs_[markers].then) after_batch_.push_back(std::move(runs_[markers++].then));
        // Handed over with the batch: their room goes back to the emitting
        // threads once it is on its way.
        std::vector<Run> handed(std::make_move_iterator(runs_.begin()),
                                std::make_move_iterator(runs_.begin() + static_cast<std::ptrdiff_t>(end)));
        runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(markers));
        pending_ -= handed_payloads;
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
    std::vector<std::function<void()>> thens = std::move(after_batch_);
    after_batch_.clear();
    run_all(std::move(thens));
    send();
    if (!in_flight_ && on_idle_) on_idle_();
}

}  // namespace tarnvik::shell
