#pragma once
// Carries events to the page in batches. Whatever arrives while the page is
// still running the last batch goes into the next one, so a flood costs the
// page one evaluation per round trip instead of one per event, and at most
// one batch is ever on its way. Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/event_backlog.hpp"
#include "shell/event_registry.hpp"

namespace tarnvik::shell {

class PageEvents {
public:
    // Hands one batch to the page; done() once the page has run it or failed to.
    // A batch is a JSON array of runs, each [[handler ids], [payloads], skipped],
    // in the order the events came: a run's payloads go to each of its
    // handlers, and `skipped` older ones of the run were left out because
    // every one of its handlers keeps only the last few.
    using Send = std::function<void(const std::string& batch_json, std::function<void()> done)>;

    // Unset, events are dropped.
    void set_sender(Send send) { send_ = std::move(send); }

    // Called when a batch's answer leaves nothing on its way.
    void set_on_idle(std::function<void()> on_idle) { on_idle_ = std::move(on_idle); }

    // Queues one payload (JSON text) for each of the targets, after everything
    // added before, and `skipped` payloads left out right before it. The share
    // stays in the backlog until the payload is handed over or left out.
    void add(const std::vector<EventTarget>& targets, std::string payload_json, EventBacklog::Share share = {},
             std::size_t skipped = 0);
    // Runs `then` once the page has run every event added before it: at once
    // when none waits, else after the answer of the batch that carries the
    // last of them. What is added after it waits for the next batch.
    void add_marker(std::function<void()> then);
    // Hands over what is queued, unless a batch is on its way (its answer does).
    void send();

    // Forgets what waits and the batch on its way, whose answer may never
    // come: the page they were for is gone. Markers run now.
    void drop_pending();

    bool in_flight() const { return in_flight_; }
    // Payloads waiting for the next batch.
    std::size_t pending() const { return pending_; }

private:
    struct Payload {
        std::string json;
        std::size_t cost;  // its part of the run's share
    };
    // Consecutive events for the same targets, or a marker (only `then`).
    struct Run {
        std::vector<EventTarget> targets;
        std::size_t last = 0;  // the most any of its targets keeps; 0: all
        std::deque<Payload> payloads;
        std::size_t skipped = 0;
        EventBacklog::Share share;
        std::function<void()> then;
    };

    void sent(std::uint64_t batch);

    Send send_;
    std::function<void()> on_idle_;
    std::vector<Run> runs_;
    // Markers that run when the batch on its way is answered.
    std::vector<std::function<void()>> after_batch_;
    std::size_t pending_ = 0;
    bool in_flight_ = false;
    bool flushing_ = false;
    std::uint64_t batch_ = 0;
    // A done() that outlives this object does nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tarnvik::shell
