#pragma once
// The real command bodies behind the dispatcher: the core's and the installer's.
#include "lib/command_request.hpp"
#include "lib/commands.hpp"

namespace tarnvik {

Commands& system_commands();

// The handler the shell installs: the real bodies, off the main loop.
bool command_handler(CommandRequest&& request);

// Waits for a save of the configuration file that is under way and lets no
// other start; for the end of the process.
void finish_config_writes();

}  // namespace tarnvik
