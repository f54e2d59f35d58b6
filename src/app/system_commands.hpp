#pragma once
// The real command bodies behind the dispatcher: the core's and the installer's.
#include "lib/command_request.hpp"
#include "lib/commands.hpp"

namespace tarnvik {

Commands& system_commands();

// The handler the shell installs: the real bodies on the shared runtime.
bool command_handler(CommandRequest&& request);

}  // namespace tarnvik
