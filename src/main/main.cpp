/*
 * Program entry point. It ignores SIGPIPE before main runs, then picks an action from the first
 * argument alone. No argument, or a non-option word, starts the graphical application through
 * run(). --update runs do_update and prints its error in red, the version and help options print
 * their text, and any other dash-led word is refused with the help text and status 1.
 */
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "lib/process.hpp"
#include "lib/run.hpp"
#include "main/console.hpp"
#include "main/update.hpp"

namespace {

// Before main: a write to a closed pipe must fail, not end the process.
[[gnu::constructor]] void ignore_sigpipe() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace

int main(int argc, char** argv) {
    using namespace tarnvik;
    if (argc < 2) {
        run();
        return 0;
    }
    std::string_view arg = argv[1];
    if (arg == "--update" || arg == "-u") {
        auto r = do_update();
        if (!r) {
            print_colored("red", "[ERROR]", r.error());
            return 1;
        }
        return 0;
    }
    if (arg == "--version" || arg == "-v" || arg == "-V") {
        print_version();
        return 0;
    }
    if (arg == "--help" || arg == "-h") {
        print_help();
        return 0;
    }
    if (!arg.empty() && arg.front() == '-') {
        write_all(STDERR_FILENO, "Unknown option: " + process::decode_lossy(arg) + "\n");
        print_help();
        return 1;
    }
    run();
    return 0;
}
