#pragma once
#include <asio/thread_pool.hpp>

#include "lib/command_request.hpp"
#include "lib/commands.hpp"

namespace tarnvik {

// Returns false, without answering, when the name is none of the fifteen
// commands; otherwise takes the request over and answers it exactly once
// (inline commands before returning, install commands from their task).
bool dispatch(CommandRequest&& request, Commands& commands, asio::thread_pool& runtime);


}  // namespace tarnvik
