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

class EventRegistry {
public:
    using ListenerId = std::uint64_t;
    using HandlerId = std::uint64_t;  // chosen by the page's bridge

    ListenerId add(std::string event, HandlerId handler);
    // False when no listener of that event has the id.
    bool remove(std::string_view event, ListenerId id);
    // The page's handlers for the event, oldest first.
    std::vector<HandlerId> handlers_for(std::string_view event) const;
    // Forget every listener, as when the page is loaded again.
    void clear() { listeners_.clear(); }
    std::size_t size() const { return listeners_.size(); }

private:
    struct Listener {
        ListenerId id;
        std::string event;
        HandlerId handler;
    };
    std::vector<Listener> listeners_;
    ListenerId next_id_ = 1;
};

}  // namespace tarnvik::shell
