#pragma once
// Carries events to the page in batches. Whatever arrives while the page is
// still running the last batch goes into the next one, so a flood costs the
// page one evaluation per round trip instead of one per event, and at most
// one batch is ever on its way. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/event_backlog.hpp"
#include "shell/event_registry.hpp"

namespace tarnvik::shell {

class PageEvents {
public:
    using HandlerId = EventRegistry::HandlerId;
    // Hands one batch to the page; done() once the page has run it or failed to.
    // A batch is a JSON array of runs, each [[handler ids], [payloads]], in the
    // order the events came; a run's payloads go to each of its handlers.
    using Send = std::function<void(const std::string& batch_json, std::function<void()> done)>;

    // Unset, events are dropped.
    void set_sender(Send send) { send_ = std::move(send); }

    // One payload (JSON text) for each of the handlers, after everything added
    // before. The share stays in the backlog until the batch is handed over.
    void add(const std::vector<HandlerId>& handlers, std::string payload_json, EventBacklog::Share share = {});

    // Forgets what waits: the page it was for is gone.
    void drop_pending();

    bool in_flight() const { return in_flight_; }
    std::size_t pending() const { return pending_; }

private:
    // Consecutive events for the same handlers.
    struct Run {
        std::vector<HandlerId> handlers;
        std::string payloads;  // JSON texts joined by commas
    };

    void flush();
    void sent(std::uint64_t batch);

    Send send_;
    std::vector<Run> runs_;
    std::size_t pending_ = 0;
    EventBacklog::Share held_;
    bool in_flight_ = false;
    bool flushing_ = false;
    std::uint64_t batch_ = 0;
    // A done() that outlives this object does nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tarnvik::shell
