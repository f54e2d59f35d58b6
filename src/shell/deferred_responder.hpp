#pragma once
// A Responder whose answer is finished on the main loop, whichever thread
// answers. A call dropped without an answer is refused, so the page's promise
// never hangs.
#include <functional>

#include "lib/command_request.hpp"

namespace tarnvik::shell {

inline constexpr const char* dropped_call_text = "The command ended without an answer";

Responder main_loop_responder(std::function<void(CommandAnswer)> finish);

}  // namespace tarnvik::shell
