#pragma once

namespace tarnvik {

// Starts the graphical application. After a successful start the shell's
// event loop owns the main thread and ends the process itself; start-up
// failures end it with status 101.
void run();

}  // namespace tarnvik
