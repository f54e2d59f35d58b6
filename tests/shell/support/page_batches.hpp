#pragma once
// Reads the batches the shell hands the page as the page's receiver does.
#include <string>
#include <vector>

#include "lib/command_request.hpp"
#include "shell/event_registry.hpp"

namespace tarnvik::shell::testing {

struct Delivered {
    EventRegistry::HandlerId handler;
    std::string payload;  // JSON text
    bool operator==(const Delivered&) const = default;
};

// Each run's payloads to each of its handlers, in the order the receiver calls them.
inline std::vector<Delivered> deliveries(const std::string& batch) {
    std::vector<Delivered> out;
    for (const Json& run : Json::parse(batch))
        for (const Json& handler : run.at(0))
            for (const Json& payload : run.at(1))
                out.push_back({handler.get<EventRegistry::HandlerId>(), payload.dump()});
    return out;
}

// The payloads in the order the events came, each once however many handlers
// took it; left-out ones are not among them.
inline std::vector<std::string> payloads(const std::string& batch) {
    // Each run: [[handler ids], [payloads], how many older ones were left out].
    std::vector<std::string> out;
    for (const Json& run : Json::parse(batch))
        for (const Json& payload : run.at(1)) out.push_back(payload.get<std::string>());
    return out;
}

// How many payloads the batch left out.
inline std::size_t skipped(const std::string& batch) {
    std::size_t n = 0;
    for (const Json& run : Json::parse(batch)) n += run.at(2).get<std::size_t>();
    return n;
}

}  // namespace tarnvik::shell::testing
