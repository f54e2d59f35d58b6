/*
 * Listeners sit in one vector in the order they were added and every lookup scans it, matching
 * event names exactly. targets_for() returns the handlers oldest first, and kept_by() reduces them
 * to one keep count.
 */
#include "shell/event_registry.hpp"

#include <algorithm>
#include <cctype>

namespace tarnvik::shell {

bool is_valid_event_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_';
    });
}

EventRegistry::ListenerId EventRegistry::add(std::string event, HandlerId handler, std::size_t last) {
    // Ids start at 1 and only grow, so a removed listener's id is not handed out again.
    const ListenerId id = next_id_++;
    listeners_.push_back({id, std::move(event), {handler, last}});
    return id;
}

bool EventRegistry::remove(std::string_view event, ListenerId id) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const Listener& l) { return l.id == id && l.event == event; });
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
}

std::size_t EventRegistry::kept_by(const std::vector<EventTarget>& targets) {
    std::size_t most = 0;
    for (const EventTarget& t : targets) {
        // One listener that wants every payload decides for all, so the scan stops; for example
        // lasts {3, 5} give 5, {3, 0} give 0, and no targets give 0.
        if (t.last == 0) return 0;
        most = std::max(most, t.last);
    }
    return most;
}

std::vector<EventTarget> EventRegistry::targets_for(std::string_view event) const {
    std::vector<EventTarget> out;
    for (const Listener& l : listeners_)
        if (l.event == event) out.push_back(l.target);
    return out;
}

}  // namespace tarnvik::shell
