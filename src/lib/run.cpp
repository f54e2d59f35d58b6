/*
 * Writes a notice to standard error, then ends with code 101 through _Exit, skipping exit
 * handlers.
 */
#include "run.hpp"

#include <unistd.h>

#include <cstdlib>

namespace tarnvik {

void run() {
    static const char msg[] = "tarnvik: the graphical application is not available in this build yet\n";
    (void)!::write(STDERR_FILENO, msg, sizeof msg - 1);
    std::_Exit(101);
}

}  // namespace tarnvik
