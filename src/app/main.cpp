// The composition root: the command line, the window and the updater meet here.
#include <signal.h>

#include "app/run.hpp"
#include "main/cli.hpp"
#include "main/console.hpp"
#include "update/update.hpp"

namespace {

// Before main: a write to a closed pipe must fail, not end the process.
[[gnu::constructor]] void ignore_sigpipe() { ::signal(SIGPIPE, SIG_IGN); }

// The updater's status lines go to the console.
tarnvik::Result<void> update() { return tarnvik::do_update(&tarnvik::print_colored); }

}  // namespace

int main(int argc, char** argv) { return tarnvik::cli_main(argc, argv, {&tarnvik::run, &update}); }
