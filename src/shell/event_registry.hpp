#pragma once
// The page's event listeners: which page handler wants which event name.
// Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvik::shell {

// Letters, digits, "-", "/", ":" and "_"; not empty.
bool is_valid_event_name(std::string_view name);

using HandlerId = std::uint64_t;  // chosen by the page's bridge

// One page handler of an event. With `last` set, only the last that many of
// the payloads that reach it together matter to it (the page keeps no more).
struct EventTarget {
    HandlerId handler;
    std::size_t last = 0;  // 0: every payload
    bool operator==(const EventTarget&) const = default;
};

class EventRegistry {
public:
    using ListenerId = std::uint64_t;
    using HandlerId = shell::HandlerId;

    ListenerId add(std::string event, HandlerId handler, std::size_t last = 0);
    // False when no listener of that event has the id.
    bool remove(std::string_view event, ListenerId id);
    // The page's handlers for the event, oldest first.
    std::vector<EventTarget> targets_for(std::string_view event) const;
    // How many of a run of the event's payloads its listeners keep: the most
    // any keeps, or 0 when one of them (or nobody) takes them all.
    std::size_t kept_for(std::string_view event) const { return kept_by(targets_for(event)); }
    static std::size_t kept_by(const std::vector<EventTarget>& targets);
    // Forget every listener, as when the page is loaded again.
    void clear() { listeners_.clear(); }
    std::size_t size() const { return listeners_.size(); }

private:
    struct Listener {
        ListenerId id;
        std::string event;
        EventTarget target;
    };
    std::vector<Listener> listeners_;
    ListenerId next_id_ = 1;
};

}  // namespace tarnvik::shell
