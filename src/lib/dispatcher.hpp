#pragma once
#include <asio/thread_pool.hpp>

#include "lib/command_request.hpp"
#include "lib/commands.hpp"
#include "lib/install_lock.hpp"
#include "lib/task_runtime.hpp"

namespace tarnvik {

// Returns false, without answering, when the name is none of the
// commands; otherwise takes the request over, returns at once and answers it
// exactly once, from the worker that runs it: an inline command (its
// arguments decoded there too) on `in_turn`, one at a time in the order
// dispatched; an install command as a task of its own on `runtime`, or, while
// another holds `one_install`, refused at once. `current_install` and
// `wait_for_install` tell a page that comes back about the install under way.
bool dispatch(CommandRequest&& request, Commands& commands, asio::thread_pool& runtime, InTurn& in_turn,
              InstallLock& one_install);

}  // namespace tarnvik
