#pragma once
// The command line: only the first argument counts. The program's two actions
// come from the composition root, so this layer knows neither the window nor
// the updater.
#include "lib/result.hpp"

namespace tarnvik {

struct CliActions {
    void (*run_window)();      // no option: the graphical application
    Result<void> (*update)();  // --update / -u
};

// The process's exit status.
int cli_main(int argc, char** argv, const CliActions& actions);

}  // namespace tarnvik
